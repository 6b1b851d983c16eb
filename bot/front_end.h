#pragma once
// The narrow interface through which the bot reads the user's choices and
// reports progress. The window implements it with its widgets; the headless
// mode with options.ini and the terminal. The bot never touches a widget.

#include <QString>
#include <QStringList>
#include <QUrl>

#include "store/bot_report.h"

namespace kamora {

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;

    // The sign-in form.
    virtual QString LoginText() const = 0;
    virtual void SetLoginText(const QString& text) = 0;
    virtual QString PasswordText() const = 0;
    virtual void SetPasswordText(const QString& text) = 0;
    virtual bool SaveCredentialsChecked() const = 0;  // sCheckBox28

    // Action check boxes by component name ("sCheckBox1" ...). Setting a
    // state that really changes runs the box's click handler (which stores it).
    virtual bool IsChecked(const QString& checkBox) const = 0;
    virtual void SetChecked(const QString& checkBox, bool checked) = 0;
    // The present list sComboBox1: item index, -1 for none. Setting it from
    // code does not run the change handler.
    virtual int PresentIndex() const = 0;
    virtual void SetPresentIndex(int index) = 0;

    // The city list sComboBox4: replaced wholesale; selection from code does
    // not run the change handler; an index beyond the last item selects none.
    virtual void SetCityNames(const QStringList& names) = 0;
    virtual void SelectCity(int index) = 0;
    virtual QString CurrentCityText() const = 0;
    virtual int CurrentCityIndex() const = 0;  // -1 for none

    // Reports.
    virtual void ShowMessage(const QString& text) = 0;  // a message box
    virtual void EnterRunningState() = 0;               // game settings page only, status bar shown
    virtual void SetTitleButtonVisible(bool visible) = 0;
    virtual void ShowVoteGauge(int maximum) = 0;  // progress 0, shown
    virtual void SetVoteProgress(int progress) = 0;
    virtual void HideVoteGauge() = 0;
    virtual void OpenUrl(const QUrl& url) = 0;
    // An error escaped the start sequence: close the application.
    virtual void CloseApplication() = 0;
    // A moment the player may have to hear of (see BotReport). Nothing by
    // default: only a front end that passes reports on needs it.
    virtual void Report(const BotReport& report) { (void)report; }
};

}  // namespace kamora
