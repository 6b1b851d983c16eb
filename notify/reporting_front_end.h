#pragma once
// A front end that passes everything on to the real one (the window or the
// headless runner) and, besides, hands each report to an observer with the
// account it is about. So the window and the headless runner stay as they
// are, and the notifier sees the bot's reports, never its log lines.

#include <functional>
#include <utility>

#include "bot/front_end.h"
#include "notify/notice_text.h"

namespace kamora {

class ReportingFrontEnd final : public FrontEnd {
  public:
    using Observer = std::function<void(const AccountName&, const BotReport&)>;
    using Account = std::function<AccountName()>;

    ReportingFrontEnd(FrontEnd& inner, Account account, Observer observer)
        : inner_(inner), account_(std::move(account)), observer_(std::move(observer)) {}

    QString LoginText() const override { return inner_.LoginText(); }
    void SetLoginText(const QString& text) override { inner_.SetLoginText(text); }
    QString PasswordText() const override { return inner_.PasswordText(); }
    void SetPasswordText(const QString& text) override { inner_.SetPasswordText(text); }
    bool SaveCredentialsChecked() const override { return inner_.SaveCredentialsChecked(); }
    bool IsChecked(const QString& box) const override { return inner_.IsChecked(box); }
    void SetChecked(const QString& box, bool checked) override { inner_.SetChecked(box, checked); }
    int PresentIndex() const override { return inner_.PresentIndex(); }
    void SetPresentIndex(int index) override { inner_.SetPresentIndex(index); }
    void SetCityNames(const QStringList& names) override { inner_.SetCityNames(names); }
    void SelectCity(int index) override { inner_.SelectCity(index); }
    QString CurrentCityText() const override { return inner_.CurrentCityText(); }
    int CurrentCityIndex() const override { return inner_.CurrentCityIndex(); }
    void ShowMessage(const QString& text) override { inner_.ShowMessage(text); }
    void EnterRunningState() override { inner_.EnterRunningState(); }
    void SetTitleButtonVisible(bool visible) override { inner_.SetTitleButtonVisible(visible); }
    void ShowVoteGauge(int maximum) override { inner_.ShowVoteGauge(maximum); }
    void SetVoteProgress(int progress) override { inner_.SetVoteProgress(progress); }
    void HideVoteGauge() override { inner_.HideVoteGauge(); }
    void OpenUrl(const QUrl& url) override { inner_.OpenUrl(url); }
    void CloseApplication() override { inner_.CloseApplication(); }
    void Report(const BotReport& report) override {
        inner_.Report(report);
        observer_(account_(), report);
    }

  private:
    FrontEnd& inner_;
    Account account_;
    Observer observer_;
};

}  // namespace kamora
