#pragma once
// The accounts window: one table of all of the player's accounts, each a bot
// folder under the accounts root run by the supervisor as its own
// kamora-bot-nox; the chosen account's day log below; one tray icon for all.
// Minimising hides it in the tray; closing it, or "Выход", stops every bot
// politely and then ends, keeping in mind which ran for the next start.

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class QMessageBox;
class QPushButton;
class QSortFilterProxyModel;
class QSystemTrayIcon;
class QTableView;

namespace kamora {

class AccountDialog;
class AccountsTable;
class Clock;
class DayLogView;
class FleetTelegram;
class PasswordVault;
class TelegramDialog;
class Supervisor;
struct AccountView;

struct AccountsWindowSeams {
    QString root;
    // Protects what the window saves, in the form every runner of a folder
    // can open (the key file on Linux).
    PasswordVault* writer = nullptr;
    // Opens what a folder taken in holds (the keyring's form too).
    PasswordVault* reader = nullptr;
    // Started with "--minimized" by the autostart entry.
    QString program;
    // kamora.ini's BotApiUrl: where the accounts' Telegram messages go.
    QString botApiUrl;
};

class AccountsWindow : public QMainWindow {
    Q_OBJECT
  public:
    AccountsWindow(Supervisor& supervisor, Clock& clock, AccountsWindowSeams seams,
                   QWidget* parent = nullptr);
    ~AccountsWindow() override;

    void StartInTray();
    void RestoreFromTray();
    // Stops every bot politely, then ends the event loop.
    void BeginExit();
    bool Exiting() const { return exiting_; }
    // The bots have ended and the last messages are out: the loop is told
    // to end.
    bool ExitDone() const { return exitDone_; }

    // The player's actions, as the buttons do them. The dialogs open
    // without blocking; the returned one is deleted when it closes.
    AccountDialog* OpenAddDialog();
    AccountDialog* OpenEditDialog();
    QMessageBox* AskRemove();
    // "Уведомления в Telegram…": the one setup of all the accounts.
    TelegramDialog* OpenTelegramDialog();
    // Takes in a bot folder under its own name (a number added when taken);
    // empty on success, else why not.
    QString TakeIn(const QString& source);
    void SelectAccount(const QString& name);
    QString SelectedAccount() const;

    AccountsTable& Table() { return *table_; }
    FleetTelegram& Telegram() { return *telegram_; }
    QTableView& TableView() { return *view_; }
    DayLogView& DayLog() { return *dayLog_; }
    QSystemTrayIcon& Tray() { return *tray_; }
    QMenu& TrayMenu() { return *trayMenu_; }
    QString TrayToolTip() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Build();
    QWidget* MakeButtons();
    void MakeTray();
    void OnAccountChanged(const QString& name);
    void OnSelectionChanged();
    void UpdateButtons();
    void UpdateSummary();
    void SetAutostart(bool on);
    QString SaveNew(const AccountDialog& dialog);
    QString SaveEdit(const QString& name, const AccountDialog& dialog);
    void Remove(const QString& name, bool deleteFiles);
    QList<AccountView> Views() const;
    void ShowProblem(const QString& text);

    Supervisor& supervisor_;
    Clock& clock_;
    AccountsWindowSeams seams_;
    std::unique_ptr<FleetTelegram> telegram_;
    AccountsTable* table_ = nullptr;
    QSortFilterProxyModel* sorted_ = nullptr;
    QTableView* view_ = nullptr;
    DayLogView* dayLog_ = nullptr;
    QLabel* summary_ = nullptr;
    QCheckBox* autostart_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* restart_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* remove_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    int shownHealth_ = -1;
    bool exiting_ = false;
    bool lastWords_ = false;
    bool exitDone_ = false;
};

}  // namespace kamora
