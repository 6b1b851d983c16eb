#pragma once
// The bot's front end when there is no window: the sign-in form comes from
// options.ini (overridable from the command line and the environment), the
// action choices from options.ini exactly as the window would restore them,
// messages go to standard error and the activity log to standard output.

#include <QString>
#include <QStringList>

#include "bot/bot.h"
#include "bot/front_end.h"
#include "store/account_choices.h"

namespace kamora {

class HeadlessFrontEnd final : public FrontEnd {
  public:
    explicit HeadlessFrontEnd(Bot& bot);

    void SetSignInForm(const QString& login, const QString& password, bool saveCredentials);

    QString LoginText() const override { return login_; }
    void SetLoginText(const QString& text) override { login_ = text; }
    QString PasswordText() const override { return password_; }
    void SetPasswordText(const QString& text) override { password_ = text; }
    bool SaveCredentialsChecked() const override { return saveCredentials_; }

    bool IsChecked(const QString& checkBox) const override;
    void SetChecked(const QString& checkBox, bool checked) override;
    int PresentIndex() const override { return choices_.present; }
    void SetPresentIndex(int index) override;

    void SetCityNames(const QStringList& names) override;
    void SelectCity(int index) override;
    QString CurrentCityText() const override;
    int CurrentCityIndex() const override { return cityIndex_; }

    void ShowMessage(const QString& text) override;
    void EnterRunningState() override {}
    void SetTitleButtonVisible(bool visible) override;
    void ShowVoteGauge(int) override {}
    void SetVoteProgress(int) override {}
    void HideVoteGauge() override {}
    void OpenUrl(const QUrl& url) override;
    void CloseApplication() override;

    const QString& LastMessage() const { return lastMessage_; }
    bool CloseRequested() const { return closeRequested_; }

  private:
    Bot& bot_;
    QString login_;
    QString password_;
    bool saveCredentials_ = false;
    // The window's states before anything is restored; LoadActionSettings
    // then reads options.ini over them.
    AccountChoices choices_;
    QStringList cities_;
    int cityIndex_ = -1;
    QString lastMessage_;
    bool closeRequested_ = false;
};

}  // namespace kamora
