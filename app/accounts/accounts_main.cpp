// kamora-accounts: the accounts window.

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/accounts/accounts_options.h"
#include "app/accounts/accounts_screenshot.h"
#include "app/accounts/accounts_window.h"
#include "app/command_line.h"
#include "app/message_display.h"
#include "app/stop_signals.h"
#include "common/clock.h"
#include "common/service_config.h"
#include "fleet/supervisor.h"
#include "store/accounts_root.h"
#include "store/folder_lock.h"
#include "store/password_vault.h"

namespace {

using namespace kamora;

const QString kTitle = QStringLiteral("Kamora Bot — аккаунты");

int Fail(const QString& text, int code = kExitUnusable) {
    std::fprintf(stderr, "kamora-accounts: %s\n", qUtf8Printable(text));
    ShowError(nullptr, kTitle, text);
    return code;
}

QString BotProgram() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("kamora-bot-nox") + QStringLiteral(KAMORA_EXECUTABLE_SUFFIX));
}

FleetOptions MakeFleetOptions(const AccountsOptions& options, const QString& root) {
    FleetOptions fleet;
    fleet.root = root;
    fleet.botProgram = BotProgram();
    // A folder of this window may be run by the template unit too, which has
    // no session bus: the saved password stays in the key file's form.
    fleet.botArguments << QStringLiteral("--key-file");
    if (!options.config.isEmpty()) {
        fleet.botArguments << QStringLiteral("--config") << QDir(options.config).absolutePath();
    }
    if (options.timeScale > 0) {
        fleet.botArguments << QStringLiteral("--time-scale") << QString::number(options.timeScale);
    }
    return fleet;
}

int Run(const AccountsOptions& options) {
    const QString root = QDir::cleanPath(
        options.root.isEmpty() ? AccountsRoot() : QDir(options.root).absolutePath());
    if (!QDir().mkpath(root)) {
        return Fail(
            QStringLiteral("Не удалось создать папку %1.").arg(QDir::toNativeSeparators(root)));
    }
    // One window per accounts folder: two would start every bot twice over.
    FolderLock lock(root);
    if (lock.Acquire() == FolderLock::Outcome::HeldByOther) {
        return Fail(QStringLiteral("Окно аккаунтов для папки %1 уже открыто (процесс %2).")
                        .arg(QDir::toNativeSeparators(root))
                        .arg(lock.OtherPid()),
                    kExitFolderTaken);
    }
    std::unique_ptr<Clock> clock;
    if (options.timeScale > 0) {
        clock = std::make_unique<ScaledClock>(options.timeScale);
    } else {
        clock = std::make_unique<SystemClock>();
    }
    PasswordVault writer(PasswordVault::KeyStore::File);
    PasswordVault reader(PasswordVault::KeyStore::Automatic);
    Supervisor supervisor(*clock, MakeFleetOptions(options, root));
    // The one Telegram setup of all the accounts writes to kamora.ini's
    // Bot API, as a lone bot does.
    const ServiceConfig config = ServiceConfig::FromArguments(QCoreApplication::arguments());
    AccountsWindow window(
        supervisor, *clock,
        {root, &writer, &reader, QCoreApplication::applicationFilePath(), config.BotApiUrl});
    const auto stopWatch = WatchStopSignals([&window] { window.BeginExit(); });
    if (options.minimized) {
        window.StartInTray();
    } else {
        window.show();
    }
    if (!options.screenshotFile.isEmpty()) {
        ScheduleAccountsScreenshot(window, supervisor, options.screenshotFile);
    } else {
        // The accounts that ran when the window was last closed, one sign-in
        // after the other.
        supervisor.StartRemembered();
    }
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    const AccountsOptions options = ParseAccountsOptions(ArgumentList(argc, argv));
    if (options.help || options.version) {
        std::fputs(qUtf8Printable(
                       options.help ? AccountsUsageText()
                                    : QStringLiteral("kamora-accounts %1\n").arg(ProgramVersion())),
                   stdout);
        return kExitOk;
    }
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "kamora-accounts: %s\n\n%s", qUtf8Printable(options.error),
                     qUtf8Printable(AccountsUsageText()));
        return kExitUsage;
    }
    if (!DisplayLooksAvailable(QProcessEnvironment::systemEnvironment())) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(NoDisplayText()));
        return kExitUnusable;
    }
    CatchStopSignals();
    QApplication app(argc, argv);
    // The bots' name: the key file of the saved passwords lives in the data
    // folder named after it, and the window's saved passwords must be theirs.
    QCoreApplication::setApplicationName(QStringLiteral("kamora-bot"));
    QApplication::setQuitOnLastWindowClosed(false);
    try {
        return Run(ParseAccountsOptions(QCoreApplication::arguments()));
    } catch (const std::exception& error) {
        return Fail(QString::fromUtf8(error.what()));
    }
}
