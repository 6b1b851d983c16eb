#pragma once
// The main window: the sign-in page, the game settings page, the status bar
// with the log list, the tray icon. It is the bot's FrontEnd: the bot reads the
// user's choices and reports through it; every handler of a control hands the
// work to the bot. Each control's objectName is its component name, which is
// also the settings key of its state.

#include <QDate>
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/bot_health.h"
#include "app/outage_watch.h"
#include "app/status_summary.h"
#include "bot/front_end.h"
#include "store/today_totals.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QTabBar;
class QTabWidget;

namespace kamora {

class Bot;
class Timer;
class MouseDownButton;

class TForm1 : public QWidget, public FrontEnd {
    Q_OBJECT
  public:
    // Builds the window and restores the sign-in form from the settings file.
    // Throws SettingsWriteError when the settings file cannot be written (the
    // network choice is always written back once).
    explicit TForm1(Bot& bot, QWidget* parent = nullptr);
    ~TForm1() override;

    // --- FrontEnd ---
    QString LoginText() const override;
    void SetLoginText(const QString& text) override;
    QString PasswordText() const override;
    void SetPasswordText(const QString& text) override;
    bool SaveCredentialsChecked() const override;
    bool IsChecked(const QString& checkBox) const override;
    void SetChecked(const QString& checkBox, bool checked) override;
    int PresentIndex() const override;
    void SetPresentIndex(int index) override;
    void SetCityNames(const QStringList& names) override;
    void SelectCity(int index) override;
    QString CurrentCityText() const override;
    int CurrentCityIndex() const override;
    void ShowMessage(const QString& text) override;
    void EnterRunningState() override;
    void SetTitleButtonVisible(bool visible) override;
    void ShowVoteGauge(int maximum) override;
    void SetVoteProgress(int progress) override;
    void HideVoteGauge() override;
    void OpenUrl(const QUrl& url) override;
    void CloseApplication() override;

    // --- event handlers of the controls (also callable from code) ---
    void sPageControl4Change();
    void sCheckBox21Click();
    void sCheckBoxClick(QCheckBox* sender);
    void sComboBox1Change(QComboBox* sender);
    void sComboBox4Change();
    void sCheckBox4Click();
    void sButton20Click();
    void sComboBox2Change();
    void sSkinProvider1TitleButtons0MouseDown();
    void TrayIcon1Click();
    void FormResize();

    // Handlers of the controls the window adds around the sign-in form.
    void AutoSignInClick();
    void AutoStartClick();
    void CancelSignInClick();
    // "Запустить цикл сейчас" in the tray menu.
    void RunCycleNow();

    // Started from the autostart entry: the window stays in the tray (or,
    // without a tray, minimised on the task bar).
    void StartInTray();
    // Shown from the tray if hidden there, raised and activated.
    void ComeForward();

    QSystemTrayIcon& TrayIcon() { return *TrayIcon1; }
    // The tray icon's context menu ("Показать", "Запустить цикл сейчас", the
    // start options, "Сохранить логин и пароль", "Выход").
    QMenu& TrayMenu() { return *trayMenu_; }
    BotHealth Health() const { return health_.State(); }

  protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateControls();
    QWidget* CreateSignInPage();
    QWidget* CreateSignInGroup(QWidget* parent);
    QLayout* CreateSignInSide(QWidget* parent);
    QWidget* CreateGameSettingsPage();
    QWidget* CreateStatusBar();
    void CreateTrayIcon();
    void ConnectHandlers();
    void RestoreSignInForm();
    void RestoreStartOptions();
    void RestoreTodayLog();
    void SetCaption();
    // " Kamora@Brand v1.1.3", without the login.
    QString BaseCaption() const;

    QCheckBox* CheckBox(const QString& name) const;
    // Runs the click handler that the box's click is bound to.
    void RunClickHandler(QCheckBox* box);
    // Runs a handler for a user's action: an error is shown and the program
    // goes on.
    void Guarded(const std::function<void()>& handler);
    void AddLogLine(const QString& listLine);
    void RestoreFromTray();
    void HideToTrayLater();
    void BringToFront();
    void UpdateStatus();
    // Today's totals, started afresh from the day's file when the date moves on.
    TodayTotals& Today();
    bool HiddenInTray() const;
    // A tray notification, only while the window is hidden in the tray.
    void NotifyIfHidden(const QString& text);
    void SetSignInRunning(bool running);
    void ShowSignInProgress();
    // Ends the busy display and leaves the outcome's line on the page.
    void EndSignInDisplay();
    // Why auto sign-in will not (or did not) sign in; empty when it will.
    QString AutoSignInNoteText() const;
    void UpdateAutoSignInNote();
    bool CredentialsSaved() const;
    void NoteCycleFinished();
    void ShowCycleNote(const QTime& ranAt, CycleNote note);
    void UpdateTrayIcon();

    Bot& bot_;
    bool hideToTrayPending_ = false;
    TodayTotals today_;
    QDate todayDate_;
    OutageWatch outage_;
    bool signingIn_ = false;        // the sign-in's busy display is up
    QString signInLine_;            // the newest log line since the sign-in began
    QDateTime noteUntil_;           // "already running" stays in view until then
    bool cancelRequested_ = false;  // the user cancelled the running sign-in
    bool credentialsSaved_ = false;
    QString accountLogin_;  // in the caption and the tooltip, once known
    bool started_ = false;  // the bot has reported its start
    bool energyKnown_ = false;
    HealthWatch health_;
    bool healthShown_ = false;
    BotHealth shownHealth_ = BotHealth::SignedOut;
    // "Запустить цикл сейчас": the run is waited for, and what it did is said
    // in the status bar for a while.
    bool manualCycle_ = false;
    int manualCycleLines_ = 0;
    QTime cycleRanAt_;
    CycleNote cycleNote_ = CycleNote::Played;
    QDateTime cycleNoteUntil_;
    std::unique_ptr<Timer> cycleNoteTimer_;

    QTabWidget* sPageControl1 = nullptr;
    QWidget* sTabSheet1 = nullptr;
    QWidget* sTabSheet2 = nullptr;
    QTabWidget* sPageControl3 = nullptr;
    QWidget* sTabSheet14 = nullptr;
    QLabel* sLabel96 = nullptr;
    QTabBar* sTabControl1 = nullptr;
    QLineEdit* sEdit1 = nullptr;
    QLineEdit* sEdit4 = nullptr;
    QCheckBox* sCheckBox21 = nullptr;
    QCheckBox* sCheckBox28 = nullptr;
    QCheckBox* autoSignInBox_ = nullptr;
    QCheckBox* autoStartBox_ = nullptr;
    QProgressBar* signInBusy_ = nullptr;
    QPushButton* cancelSignIn_ = nullptr;
    QLabel* signInStatus_ = nullptr;
    QLabel* lastSignIn_ = nullptr;
    QLabel* autoSignInNote_ = nullptr;
    QLabel* todayLabel_ = nullptr;
    QPushButton* sButton20 = nullptr;
    QProgressBar* sGauge1 = nullptr;
    QComboBox* sComboBox1 = nullptr;
    QComboBox* sComboBox4 = nullptr;
    QCheckBox* sCheckBox4 = nullptr;
    QFrame* sStatusBar1 = nullptr;
    QComboBox* sComboBox2 = nullptr;
    QLabel* statusLabel_ = nullptr;
    MouseDownButton* titleButton_ = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;
    QMenu* trayMenu_ = nullptr;
    QAction* runCycleAction_ = nullptr;
};

}  // namespace kamora

using kamora::TForm1;
