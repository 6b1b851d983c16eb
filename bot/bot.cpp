// Construction and wiring of the bot, the settings handlers shared with the
// window, and the sign-in button.
#include "bot/bot.h"

#include <stdexcept>

#include "bot/answer_values.h"
#include "bot/flag_scope.h"
#include "net/retries_cancelled.h"
#include "store/account_choices.h"

namespace kamora {

namespace {

constexpr int kTimer1StartMs = 1800000;
constexpr int kEnergyTickMs = 300000;

const QString kUser = QStringLiteral("user");
const QString kOptions = QStringLiteral("Options");

}  // namespace

Bot::Bot(const ServiceConfig& config, Clock& clock, PasswordVault& vault, BotPaths paths)
    : config_(config), clock_(clock), vault_(vault) {
    state_.GameConfig = config_.GameConfig();
    settings_ = std::make_unique<Settings>(paths.settingsFile);
    // Before anything reads or writes it: a file that is no settings file is
    // said at once and left as it is.
    settings_->RefuseUnusableFile();
    log_ = std::make_unique<ActivityLog>(clock_, paths.logFolder);
    network_ = std::make_unique<Network>(config_, clock_, *log_);
    game_ = std::make_unique<GameApi>(*network_, config_, state_);
    social_ = std::make_unique<SocialSignIn>(*network_, config_, state_);
    network_->SetRetriesCancelled([this] { return SignInCancelled(); });
    ApplyProxySetting();
    network_->SetReachabilityObserver([this](const Reachability& r) {
        if (r.answered) {
            Report(BotReportKind::ServiceAnswered);
            return;
        }
        const ServiceKind service = !r.internet                        ? ServiceKind::Internet
                                    : r.service == FailedService::Game ? ServiceKind::GameServer
                                                                       : ServiceKind::SocialNetwork;
        Report(BotReportKind::ServiceFailed, {}, service);
    });

    timer1_ = clock_.MakeTimer();
    timer1_->SetInterval(kTimer1StartMs);
    timer1_->SetEnabled(false);
    connect(timer1_.get(), &Timer::Tick, this, &Bot::Timer1Timer);

    timer2_ = clock_.MakeTimer();
    timer2_->SetInterval(kEnergyTickMs);
    timer2_->SetEnabled(true);
    connect(timer2_.get(), &Timer::Tick, this, &Bot::Timer2Timer);

    random_.seed(static_cast<quint32>(clock_.Now().toMSecsSinceEpoch()));
}

Bot::~Bot() = default;

FrontEnd& Bot::Ui() {
    if (ui_ == nullptr) {
        throw std::logic_error("the bot has no front end attached");
    }
    return *ui_;
}

void Bot::WriteLog(const QString& text) {
    log_->WriteLogIgnoringFailure(text);
}

void Bot::Report(BotReportKind kind, const QString& detail, ServiceKind service) {
    // Reports come from inside requests too, before a front end may exist.
    if (ui_ != nullptr) {
        ui_->Report(BotReport{kind, clock_.Now(), detail, service});
    }
}

void Bot::WriteStepLog(const QString& text) {
    log_->WriteLog(text);
}

// --- settings handlers ---

int Bot::SavedPortal() const {
    return settings_->ReadInteger(kUser, QStringLiteral("portal"), 0);
}

QString Bot::SavedLogin() const {
    return settings_->ReadString(kUser, QStringLiteral("login"), {});
}

QString Bot::SavedPassword() const {
    return vault_.Unprotect(settings_->ReadString(kUser, QStringLiteral("pass"), {}));
}

void Bot::sPageControl4Change(int tabIndex) {
    state_.Portal = tabIndex;
    settings_->WriteInteger(kUser, QStringLiteral("portal"), tabIndex);
}

void Bot::sCheckBoxClick(const QString& checkBox, bool checked) {
    settings_->WriteBool(kOptions, checkBox, checked);
}

void Bot::sComboBox1Change(const QString& comboBox, int index) {
    settings_->WriteInteger(kOptions, comboBox, index);
}

void Bot::LoadActionSettings() {
    FrontEnd& ui = Ui();
    // A missing key leaves the control as it is.
    for (const Choice box : ActionBoxes()) {
        const QString name = ChoiceKey(box);
        ui.SetChecked(name, ReadChoice(*settings_, box, ui.IsChecked(name)) != 0);
    }
    ui.SetPresentIndex(ReadChoice(*settings_, Choice::Present, ui.PresentIndex()));
}

// --- sign-in button ---

void Bot::sButton20Click() {
    // Requests pump events, so the button can be pressed again while a sign-in
    // (and the start sequence inside it) is still running; once the bot runs
    // the sign-in page is gone for good.
    if (signInRunning_ || botStarted_) {
        return;
    }
    FlagScope running(signInRunning_);
    cancelSignIn_ = false;
    FrontEnd& ui = Ui();

    const QString login = TrimControl(ui.LoginText());
    const QString password = TrimControl(ui.PasswordText());
    ui.SetLoginText(login);
    ui.SetPasswordText(password);
    if (login.isEmpty() || password.isEmpty()) {
        ui.ShowMessage(QStringLiteral("Сначало введите логин и пароль."));
        Report(BotReportKind::SignInNeedsPlayer, QStringLiteral("логин или пароль не введены"));
        return;
    }
    if (state_.Portal == 1 && !login.contains(u'@')) {
        // The Moi Mir form needs the mailbox's domain; without it the sign-in
        // cannot be sent at all.
        ui.ShowMessage(
            QStringLiteral("Введите адрес почты Мой Мир полностью, вместе с @ и доменом."));
        return;
    }
    // Read again: the folder's proxy may have changed since the start.
    ApplyProxySetting();
    if (!proxy_.Usable()) {
        WriteLog(proxy_.problem);
        ui.ShowMessage(proxy_.problem);
        return;
    }
    ProtectClearProxyPassword();

    try {
        SignIn(login, password);
    } catch (const RetriesCancelled&) {
        WriteLog(QStringLiteral("Вход отменён пользователем."));
    } catch (...) {
        StoreCredentials(login, password);
        throw;
    }
    StoreCredentials(login, password);
}

bool Bot::SignInCancelled() const {
    return cancelSignIn_ && signInRunning_ && !botStarted_;
}

void Bot::ThrowIfSignInCancelled() const {
    if (SignInCancelled()) {
        throw RetriesCancelled();
    }
}

void Bot::CancelSignIn() {
    if (signInRunning_ && !botStarted_) {
        cancelSignIn_ = true;
    }
}

void Bot::ApplySaveCredentials() {
    if (botStarted_ && !signInRunning_) {
        FrontEnd& ui = Ui();
        StoreCredentials(TrimControl(ui.LoginText()), TrimControl(ui.PasswordText()));
    }
}

void Bot::SignIn(const QString& login, const QString& password) {
    network_->IdCookieManager1().Clear();
    const QString page = social_->SignInAndFetchAppPage(login, password);
    QString message;
    if (social_->ParseLaunchParams(page, &message)) {
        // Kept for a new sign-in in the background when Moi Mir's session
        // expires (with the saved password only).
        botLogin_ = login;
        StartBot();
    } else {
        // The box is gone once clicked; the log keeps the reason for a report.
        WriteLog(QStringLiteral("Вход не выполнен: ") + message.simplified());
        Report(BotReportKind::SignInFailed, message.simplified());
        Ui().ShowMessage(message);
    }
}

void Bot::StoreCredentials(const QString& login, const QString& password) {
    const bool keep = Ui().SaveCredentialsChecked();
    // Protected before anything is written: if that fails, neither key
    // changes and the password is never stored in the clear.
    const QString storedPassword = keep ? vault_.Protect(password) : QString();
    settings_->WriteString(kUser, QStringLiteral("login"), keep ? login : QString());
    settings_->WriteString(kUser, QStringLiteral("pass"), storedPassword);
    TellKeyHolder();
}

// Once a run, and again only if the store changes (a keyring that went away).
void Bot::TellKeyHolder() {
    const std::optional<PasswordVault::KeyStore> holder = vault_.KeyHolder();
    if (!holder || holder == toldKeyHolder_) {
        return;
    }
    toldKeyHolder_ = holder;
    if (*holder == PasswordVault::KeyStore::Keyring) {
        WriteLog(
            QStringLiteral("Ключ сохранённого пароля хранится в связке ключей рабочего стола."));
    } else if (vault_.KeyringHasNoDefault()) {
        WriteLog(QStringLiteral("Ключ сохранённого пароля хранится в файле %1: в хранилище "
                                "паролей рабочего стола нет связки ключей по умолчанию, а "
                                "создавать её бот не стал.")
                     .arg(vault_.KeyFilePath()));
    } else {
        WriteLog(QStringLiteral("Ключ сохранённого пароля хранится в файле %1.")
                     .arg(vault_.KeyFilePath()));
    }
}

}  // namespace kamora
