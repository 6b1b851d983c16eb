#pragma once
// The programs' command lines. "--config FILE" is read by
// ServiceConfig::FromArguments; "--headless" hands everything to the headless
// runner before any of this is looked at. Qt Core only: kamora-bot-nox, the
// program without a window, uses this too.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

#include "common/exit_codes.h"

class QCommandLineParser;

namespace kamora {

// The clock's factor of "--time-scale N": a number above 0; nullopt for
// anything else.
std::optional<double> ParseTimeScale(const QString& text);

// "--help" (-h), "--version", "--config FILE" and "--time-scale N", which the
// programs built on QCommandLineParser take alike.
void AddSharedOptions(QCommandLineParser& parser);
struct SharedOptions {
    bool help = false;
    bool version = false;
    QString config;  // empty: not given
    bool timeScaleGiven = false;
    std::optional<double> timeScale;  // nullopt: not given, or not a number above 0
};
// `parser` has parsed a command line with the options of AddSharedOptions.
SharedOptions ReadSharedOptions(const QCommandLineParser& parser);

// When, in a run with "--screenshot FILE", the window takes its own picture.
enum class ScreenshotMoment {
    SignedOut,     // as it opens
    Running,       // switched to the running state's look, without signing in
    Started,       // after a real sign-in with the saved form and the first cycle
    SigningIn,     // a few seconds into a sign-in with the saved form
    TrayMenu,      // as Started, with the tray menu open beside the window
    SignInFailed,  // after a sign-in with the saved form failed and its box was closed
    TrayFailing,   // the tray icon and its tooltip after a first cycle whose requests failed
};

struct WindowOptions {
    bool help = false;
    bool version = false;
    double timeScale = 0;  // 0: the real clock
    // Press "Автоматическая авторизация" as soon as the window is up (the
    // demo signs in with the form restored from options.ini).
    bool signIn = false;
    // Start hidden in the tray (the autostart entry at desktop log-in).
    bool minimized = false;
    // Run in this folder as if started there (options.ini, the log and the
    // folder's lock are relative to it): the autostart entry on Windows, whose
    // Run key starts programs in a folder of Windows' choosing.
    QString folder;
    // Hidden options for the documentation's pictures.
    QString screenshotFile;
    ScreenshotMoment screenshotMoment = ScreenshotMoment::SignedOut;
    QString error;  // non-empty when the command line is unusable
};

QString ProgramVersion();

bool WantsHeadless(const QStringList& arguments);
// `arguments` includes the program name first, as QCoreApplication gives it.
WindowOptions ParseWindowOptions(const QStringList& arguments);
QStringList ArgumentList(int argc, char** argv);
QString UsageText();
QString HeadlessUsageText();

// Whether Qt's platform would find a display to open the window on, judged
// from the environment alone (Qt itself aborts the process when it finds none):
// X11 or Wayland on Linux (display_check_unix.cpp), always on Windows.
bool DisplayLooksAvailable(const QProcessEnvironment& environment);
QString NoDisplayText();

}  // namespace kamora
