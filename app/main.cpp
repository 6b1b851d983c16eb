// kamora-bot: the window program, or with "--headless" the bot without one.

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/headless_beside.h"
#include "app/message_display.h"
#include "app/screenshot.h"
#include "app/single_instance.h"
#include "app/state_file_hook.h"
#include "app/stop_signals.h"
#include "app/telegram_dialog.h"
#include "app/telegram_link.h"
#include "app/unit1.h"
#include "bot/bot.h"
#include "common/process_os.h"
#include "common/shutdown.h"
#include "store/accounts_root.h"
#include "store/folder_lock.h"

namespace {

using namespace kamora;

const QString kTitle = QStringLiteral("Kamora");
// How long a second start waits for the running copy to answer: a copy busy
// in a long step answers once it is back in its loop, or the message goes
// without it.
constexpr int kCallWaitMs = 3000;

// Start-up failures speak the program's language; the error's own text (a
// path, a key of kamora.ini) follows as it is. Whatever the program writes to
// its output is UTF-8, as the program without a window writes it, also where
// Windows' own code page would turn the Russian texts into question marks.
int Fail(const QString& text) {
    std::fprintf(stderr, "kamora-bot: %s\n", qUtf8Printable(text));
    ShowError(nullptr, kTitle, QStringLiteral("Бот не может запуститься.\n\n") + text);
    return kExitUnusable;
}

std::unique_ptr<Clock> MakeClock(double timeScale) {
    if (timeScale > 0) {
        return std::make_unique<ScaledClock>(timeScale);
    }
    return std::make_unique<SystemClock>();
}

// Qt ends the process when its platform cannot open the display named in the
// environment; while the application object is made, that end is replaced by
// the one line a user needs.
QtMessageHandler g_previousHandler = nullptr;

void NoDisplayHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(NoDisplayText()));
        EndProcessNow(kExitUnusable);
    }
    if (context.category != nullptr && std::string_view(context.category).starts_with("qt.qpa")) {
        return;
    }
    if (g_previousHandler != nullptr) {
        g_previousHandler(type, context, text);
    }
}

// A folder that cannot hold the lock cannot be kept to one bot: a second
// start there would play the same account twice.
int TakeFolder(FolderLock& lock) {
    switch (lock.Acquire()) {
        case FolderLock::Outcome::Held:
            return kExitOk;
        case FolderLock::Outcome::Unavailable:
            return Fail(lock.UnavailableText());
        case FolderLock::Outcome::HeldByOther:
            break;
    }
    // The player looking for the bot finds its window in front before the
    // message; a copy that cannot be reached is left as it is.
    CallRunningWindow(QDir::currentPath(), lock.OtherPid(), kCallWaitMs);
    const QString text =
        QStringLiteral(
            "Бот уже запущен в этой папке (%1, процесс %2). Закройте его или запустите "
            "бота из другой папки.")
            .arg(QDir::currentPath())
            .arg(lock.OtherPid());
    std::fprintf(stderr, "kamora-bot: %s\n", qUtf8Printable(text));
    ShowError(nullptr, kTitle, text);
    return kExitFolderTaken;
}

int RunWindow(const QStringList& arguments, const WindowOptions& options) {
    const ServiceConfig config = ServiceConfig::FromArguments(arguments);
    FolderLock lock;
    if (const int refused = TakeFolder(lock); refused != kExitOk) {
        return refused;
    }
    // Closing the window may end the process from inside a wait, past every
    // destructor.
    QObject::connect(&Shutdown::Instance(), &Shutdown::Requested, [&lock] { lock.Release(); });
    const std::unique_ptr<Clock> clock = MakeClock(options.timeScale);
    PasswordVault vault(KeyStoreForFolder(QDir::currentPath()));
    Bot bot(config, *clock, vault);
    TForm1 form(bot);
    // Started again in this folder: the window comes forward, as the tray's
    // "Показать" brings it.
    const WindowCallListener calls(QDir::currentPath(), [&form] { form.ComeForward(); });
    KeepStateFile(bot, [&form] { return form.LoginText().trimmed(); });
    // Telegram: this folder's setup, made afresh whenever the dialog saves it.
    TelegramLink telegram = LinkTelegram(bot, form, vault, config);
    QMenu& menu = form.TrayMenu();
    auto* telegramAction = new QAction(QStringLiteral("Уведомления в Telegram…"), &menu);
    menu.insertAction(menu.actions().isEmpty() ? nullptr : menu.actions().last(), telegramAction);
    QObject::connect(telegramAction, &QAction::triggered, &form, [&] {
        TelegramDialog dialog(
            bot.TheSettings(), vault, config.BotApiUrl,
            AccountName{form.LoginText().trimmed(), QDir::current().dirName()},
            [&] { telegram = LinkTelegram(bot, form, vault, config); }, &form);
        dialog.exec();
    });
    if (options.minimized) {
        form.StartInTray();
    } else {
        form.show();
    }
    if (options.signIn) {
        QTimer::singleShot(0, &form, [&form] {
            // An error of this press must not cross Qt's event loop.
            try {
                form.sButton20Click();
            } catch (const std::exception& error) {
                const QString text = QString::fromUtf8(error.what());
                std::fprintf(stderr, "kamora-bot: %s\n", qUtf8Printable(text));
                ShowError(&form, kTitle, QStringLiteral("Ошибка при входе.\n\n") + text);
            }
        });
    }
    if (!options.screenshotFile.isEmpty()) {
        ScheduleScreenshot(form, bot, options.screenshotFile, options.screenshotMoment);
    }
    QApplication::exec();
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    const QStringList arguments = ArgumentList(argc, argv);
    if (WantsHeadless(arguments)) {
        return RunHeadlessBeside(argc, argv);
    }
    const WindowOptions options = ParseWindowOptions(arguments);
    if (options.help || options.version) {
        std::fputs(
            qUtf8Printable(options.help ? UsageText()
                                        : QStringLiteral("kamora-bot %1\n").arg(ProgramVersion())),
            stdout);
        return kExitOk;
    }
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "kamora-bot: %s\n\n%s", qUtf8Printable(options.error),
                     qUtf8Printable(UsageText()));
        return kExitUsage;
    }
    if (!DisplayLooksAvailable(QProcessEnvironment::systemEnvironment())) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(NoDisplayText()));
        return kExitUnusable;
    }

    // A desktop session that ends, or a kill, stops the window as closing it
    // would: the loop ends (nested ones too), or a wait in progress ends the
    // process at its next step, the folder's lock released either way.
    CatchStopSignals();
    g_previousHandler = qInstallMessageHandler(NoDisplayHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    const auto stopWatch = WatchStopSignals([] {
        Shutdown::Instance().Request();
        QCoreApplication::exit(kExitOk);
    });
    // The window hides to the tray; closing a message box while it is hidden
    // must not end the program. Closing the window ends it explicitly.
    QApplication::setQuitOnLastWindowClosed(false);

    // Read again from Qt, which has the command line as the system gave it:
    // on Windows that keeps a folder name the ANSI code page cannot spell.
    const QStringList appArguments = QCoreApplication::arguments();
    const QString folder = ParseWindowOptions(appArguments).folder;
    if (!folder.isEmpty() && !QDir::setCurrent(folder)) {
        return Fail(QStringLiteral("Папка %1 не найдена.").arg(QDir::toNativeSeparators(folder)));
    }

    // Whatever escapes the start (kamora.ini refused, options.ini that cannot
    // be written, a key store that cannot be opened, anything unforeseen) is
    // shown with its text, never a std::terminate.
    try {
        return RunWindow(appArguments, options);
    } catch (const std::exception& error) {
        return Fail(QString::fromUtf8(error.what()));
    } catch (...) {
        return Fail(QStringLiteral("Непредвиденная ошибка."));
    }
}
