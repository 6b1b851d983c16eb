#pragma once
// The window program's command line. "--config FILE" is read by
// ServiceConfig::FromArguments; "--headless" hands everything to the headless
// runner before any of this is looked at.

#include <QString>
#include <QStringList>

namespace kamora {

// When, in a run with "--screenshot FILE", the window takes its own picture.
enum class ScreenshotMoment {
    SignedOut,  // as it opens
    Running,    // switched to the running state's look, without signing in
    Started,    // after a real sign-in with the saved form and the first cycle
    SigningIn,  // a few seconds into a sign-in with the saved form
    TrayMenu,   // as Started, with the tray menu open beside the window
};

struct WindowOptions {
    bool help = false;
    double timeScale = 0;  // 0: the real clock
    // Press "Автоматическая авторизация" as soon as the window is up (the
    // demo signs in with the form restored from options.ini).
    bool signIn = false;
    // Start hidden in the tray (the autostart entry at desktop log-in).
    bool minimized = false;
    // Hidden options for the documentation's pictures.
    QString screenshotFile;
    ScreenshotMoment screenshotMoment = ScreenshotMoment::SignedOut;
    QString error;  // non-empty when the command line is unusable
};

bool WantsHeadless(const QStringList& arguments);
// `arguments` includes the program name first, as QCoreApplication gives it.
WindowOptions ParseWindowOptions(const QStringList& arguments);
QStringList ArgumentList(int argc, char** argv);
QString UsageText();

}  // namespace kamora
