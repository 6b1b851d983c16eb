/*
 * Builds the main window and its tray icon, and passes the player's actions on to the supervisor
 * and the account file functions. The supervisor's AccountChanged signal drives the display: the
 * table updates its rows, then the window refreshes the day log, the buttons and the summary.
 * Actions that change folders write the files first and then call Refresh(), so the new state
 * comes back by that same path. Views are looked up by name again for each action and not kept.
 * Leaving takes several steps: closing only starts the exit, and the window accepts a close event
 * once the bots have ended and the last messages are done with.
 */
#include "app/accounts/accounts_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "app/accounts/account_dialog.h"
#include "app/accounts/account_files.h"
#include "app/accounts/accounts_look.h"
#include "app/accounts/accounts_table.h"
#include "app/accounts/day_log_view.h"
#include "app/accounts/fleet_telegram.h"
#include "app/accounts/tray_summary.h"
#include "app/autostart.h"
#include "app/bot_health.h"
#include "app/garnet_look.h"
#include "app/telegram_dialog.h"
#include "common/clock.h"
#include "fleet/supervisor.h"

// The icons are compiled into the kamora_app library; a static library's
// resources must be registered by hand before the first use.
static void RegisterAccountsResources() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this function stands outside
    // kamora.
    Q_INIT_RESOURCE(resources);
}

namespace kamora {

namespace {

const QString kTitle = QStringLiteral("Kamora Bot — аккаунты");

// True for the states in which a bot is meant to be running, including Failing, Stalled and
// Restarting. It decides which buttons are enabled and whether saved settings call for a restart.
bool BotWanted(AccountState state) {
    return state != AccountState::Stopped && state != AccountState::NeedsYou &&
           state != AccountState::RunsElsewhere;
}

QPushButton* Button(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

AccountsWindow::AccountsWindow(Supervisor& supervisor, Clock& clock, AccountsWindowSeams seams,
                               QWidget* parent)
    : QMainWindow(parent), supervisor_(supervisor), clock_(clock), seams_(std::move(seams)) {
    // Has to come before the window icon is loaded from ":/icons" below.
    RegisterAccountsResources();
    // Reads seams_, not the parameter, which was moved from above. The writer is dereferenced
    // here, so it must not be null.
    telegram_ = std::make_unique<FleetTelegram>(supervisor_, clock_, *seams_.writer, seams_.root,
                                                seams_.botApiUrl);
    setObjectName(QStringLiteral("AccountsWindow"));
    setWindowTitle(kTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/kamora.png")));
    // Build() and MakeTray() create the widgets that OnAccountChanged and UpdateSummary use
    // without a null check, so both run before the connection and the first update. Build() also
    // connects the table to AccountChanged first. Qt calls slots in the order of connection, so
    // the rows are already up to date when OnAccountChanged reads the selection.
    Build();
    MakeTray();
    ApplyAccountsLook(*this);
    connect(&supervisor_, &Supervisor::AccountChanged, this, &AccountsWindow::OnAccountChanged);
    // "сбои с 12:03" and the like stay true as the clock moves; the tooltip's
    // next cycle does not, nor does a folder added by hand.
    auto* tick = new QTimer(this);
    tick->setInterval(1000);
    connect(tick, &QTimer::timeout, this, [this] { UpdateSummary(); });
    tick->start();
    auto* refresh = new QTimer(this);
    refresh->setInterval(5000);
    connect(refresh, &QTimer::timeout, this, [this] { supervisor_.Refresh(); });
    refresh->start();
    UpdateSummary();
    UpdateButtons();
    resize(1180, 560);
}

// Defined here because the header only declares FleetTelegram, and the unique_ptr needs the full
// type to delete it.
AccountsWindow::~AccountsWindow() = default;

void AccountsWindow::Build() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("AccountsCentral"));
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(MakeButtons());

    table_ = new AccountsTable(supervisor_, clock_, this);
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(table_);
    // Sorting goes by the model's sort keys, not by the text shown. With the dynamic sort below, a
    // row moves as soon as its key changes.
    sorted_->setSortRole(Qt::UserRole);
    sorted_->setDynamicSortFilter(true);
    view_ = new QTableView(central);
    view_->setObjectName(QStringLiteral("AccountsTable"));
    view_->setModel(sorted_);
    view_->setSortingEnabled(true);
    view_->sortByColumn(AccountsTable::Account, Qt::AscendingOrder);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setAlternatingRowColors(true);
    view_->verticalHeader()->hide();
    view_->setWordWrap(false);
    QHeaderView* header = view_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    // The first entry spells out std::pair so that the type of the whole list can be deduced.
    // LastLine has no width because the last section stretches. The widths are set after
    // setModel(), since the header has no columns before it.
    for (const auto& [column, width] : {std::pair{AccountsTable::Account, 170},
                                        {AccountsTable::Network, 80},
                                        {AccountsTable::State, 300},
                                        {AccountsTable::Energy, 60},
                                        {AccountsTable::Today, 240},
                                        {AccountsTable::NextCycle, 115}}) {
        view_->setColumnWidth(column, width);
    }
    // setModel() creates the selection model, so this connection must come after it; setting
    // another model would replace the selection model and lose the connection.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AccountsWindow::OnSelectionChanged);
    connect(view_, &QTableView::doubleClicked, this, [this] { OpenEditDialog(); });

    dayLog_ = new DayLogView(central);
    auto* split = new QSplitter(Qt::Vertical, central);
    split->addWidget(view_);
    split->addWidget(dayLog_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    summary_ = new QLabel(central);
    summary_->setObjectName(QStringLiteral("Summary"));
    layout->addWidget(summary_);
    setCentralWidget(central);
}

QWidget* AccountsWindow::MakeButtons() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* add = Button(QStringLiteral("AddButton"), QStringLiteral("Добавить…"), row);
    auto* takeIn = Button(QStringLiteral("TakeInButton"), QStringLiteral("Взять папку бота…"), row);
    // The buttons kept in members are the ones UpdateButtons() turns on and off by the selected
    // account. The others are always usable and stay local.
    edit_ = Button(QStringLiteral("EditButton"), QStringLiteral("Настройки…"), row);
    remove_ = Button(QStringLiteral("RemoveButton"), QStringLiteral("Убрать…"), row);
    start_ = Button(QStringLiteral("StartButton"), QStringLiteral("Запустить"), row);
    stop_ = Button(QStringLiteral("StopButton"), QStringLiteral("Остановить"), row);
    restart_ = Button(QStringLiteral("RestartButton"), QStringLiteral("Перезапустить"), row);
    auto* startAll = Button(QStringLiteral("StartAllButton"), QStringLiteral("Запустить все"), row);
    auto* stopAll = Button(QStringLiteral("StopAllButton"), QStringLiteral("Остановить все"), row);
    auto* telegram =
        Button(QStringLiteral("TelegramButton"), QStringLiteral("Уведомления в Telegram…"), row);
    autostart_ = new QCheckBox(QStringLiteral("Запускать при входе в систему"), row);
    autostart_->setObjectName(QStringLiteral("AutostartBox"));
    autostart_->setChecked(AutostartEntryExists(seams_.root));
    for (QWidget* widget : std::initializer_list<QWidget*>{add, takeIn, edit_, remove_}) {
        layout->addWidget(widget);
    }
    layout->addSpacing(12);
    for (QWidget* widget : std::initializer_list<QWidget*>{start_, stop_, restart_}) {
        layout->addWidget(widget);
    }
    layout->addSpacing(12);
    layout->addWidget(startAll);
    layout->addWidget(stopAll);
    layout->addSpacing(12);
    layout->addWidget(telegram);
    layout->addStretch();
    layout->addWidget(autostart_);

    connect(add, &QPushButton::clicked, this, [this] { OpenAddDialog(); });
    connect(takeIn, &QPushButton::clicked, this, [this] {
        const QString source = QFileDialog::getExistingDirectory(
            this, QStringLiteral("Папка бота (в ней options.ini)"), QDir::homePath());
        // An empty path means the player cancelled. TakeIn() returns an empty text on success,
        // which ShowProblem() ignores.
        if (!source.isEmpty()) {
            ShowProblem(TakeIn(source));
        }
    });
    connect(edit_, &QPushButton::clicked, this, [this] { OpenEditDialog(); });
    connect(remove_, &QPushButton::clicked, this, [this] { AskRemove(); });
    connect(start_, &QPushButton::clicked, this, [this] { supervisor_.Start(SelectedAccount()); });
    connect(stop_, &QPushButton::clicked, this, [this] { supervisor_.Stop(SelectedAccount()); });
    connect(restart_, &QPushButton::clicked, this,
            [this] { supervisor_.Restart(SelectedAccount()); });
    connect(startAll, &QPushButton::clicked, this, [this] { supervisor_.StartAll(); });
    connect(stopAll, &QPushButton::clicked, this, [this] { supervisor_.StopAll(); });
    connect(telegram, &QPushButton::clicked, this, [this] { OpenTelegramDialog(); });
    // Connected to clicked, not toggled: SetAutostart() sets the box itself, and setChecked() does
    // not emit clicked, so it cannot call itself again.
    connect(autostart_, &QCheckBox::clicked, this, &AccountsWindow::SetAutostart);
    return row;
}

void AccountsWindow::MakeTray() {
    tray_ = new QSystemTrayIcon(this);
    tray_->setObjectName(QStringLiteral("AccountsTray"));
    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName(QStringLiteral("AccountsTrayMenu"));
    trayMenu_->setPalette(GarnetPalette());
    trayMenu_->addAction(QStringLiteral("Показать"), this, [this] { RestoreFromTray(); });
    trayMenu_->addSeparator();
    trayMenu_->addAction(QStringLiteral("Запустить все"), this, [this] { supervisor_.StartAll(); });
    trayMenu_->addAction(QStringLiteral("Остановить все"), this, [this] { supervisor_.StopAll(); });
    trayMenu_->addSeparator();
    trayMenu_->addAction(QStringLiteral("Уведомления в Telegram…"), this, [this] {
        // The window is shown first, so that the dialog does not open over a hidden parent.
        RestoreFromTray();
        OpenTelegramDialog();
    });
    trayMenu_->addSeparator();
    trayMenu_->addAction(QStringLiteral("Выход"), this, [this] { BeginExit(); });
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                // A click hides a window that is open and brings back one that is hidden or
                // minimised.
                if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick) {
                    if (isVisible() && !isMinimized()) {
                        hide();
                    } else {
                        RestoreFromTray();
                    }
                }
            });
    // A starting icon, so that the tray has one when it is shown. shownHealth_ is still -1, which
    // matches no health, so the first UpdateSummary() sets the real one.
    tray_->setIcon(HealthIcon(BotHealth::SignedOut));
    tray_->show();
}

QList<AccountView> AccountsWindow::Views() const {
    QList<AccountView> views;
    for (const QString& name : supervisor_.Names()) {
        // Relies on the supervisor having a view for each name it lists; the pointer is not
        // checked.
        views << *supervisor_.View(name);
    }
    return views;
}

QString AccountsWindow::TrayToolTip() const {
    return AccountsToolTip(Views(), clock_.Now());
}

void AccountsWindow::UpdateSummary() {
    const QList<AccountView> views = Views();
    const QString tip = AccountsToolTip(views, clock_.Now());
    // This runs every second, so the tooltip and the icon are touched only when they differ from
    // what is shown.
    if (tray_->toolTip() != tip) {
        tray_->setToolTip(tip);
    }
    const AccountsHealth health = HealthOf(views);
    if (static_cast<int>(health) != shownHealth_) {
        shownHealth_ = static_cast<int>(health);
        // Three kinds of fleet health map to the icons of a single bot: NeedsAttention to Failing,
        // Working to Working, and the rest to SignedOut.
        tray_->setIcon(HealthIcon(health == AccountsHealth::NeedsAttention ? BotHealth::Failing
                                  : health == AccountsHealth::Working      ? BotHealth::Working
                                                                           : BotHealth::SignedOut));
    }
    // During the exit the label keeps the text BeginExit() put there. Otherwise the summary's
    // lines are joined into one, "a\nb" becoming "a  ·  b".
    if (!exiting_) {
        summary_->setText(
            AccountsToolTip(views, clock_.Now(), 400).replace(u'\n', QStringLiteral("  ·  ")));
    }
}

void AccountsWindow::OnAccountChanged(const QString& name) {
    if (const AccountView* view = supervisor_.View(name)) {
        if (name == dayLog_->ShownAccount()) {
            dayLog_->Update(*view);
        }
    }
    // The empty case matters because a table reset drops the selection without a selectionChanged
    // signal; without it the buttons would stay as they were for the account selected before.
    if (name == SelectedAccount() || SelectedAccount().isEmpty()) {
        UpdateButtons();
    }
    UpdateSummary();
}

QString AccountsWindow::SelectedAccount() const {
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    // The view's rows are in sorted order, so the index is mapped back to the table before the
    // name is read: an account in source row 2 may be shown in row 0.
    return rows.isEmpty() ? QString() : table_->NameAt(sorted_->mapToSource(rows.first()).row());
}

void AccountsWindow::SelectAccount(const QString& name) {
    const int row = table_->RowOf(name);
    // Selecting an unknown name clears the selection, so that no later action falls on the account
    // selected before.
    if (row < 0) {
        view_->clearSelection();
        return;
    }
    view_->selectRow(sorted_->mapFromSource(table_->index(row, 0)).row());
}

void AccountsWindow::OnSelectionChanged() {
    const QString name = SelectedAccount();
    // The log is loaded again only when another account is chosen; changes to the one shown come
    // through OnAccountChanged().
    if (name != dayLog_->ShownAccount()) {
        dayLog_->Show(supervisor_.View(name));
    }
    UpdateButtons();
}

void AccountsWindow::UpdateButtons() {
    const AccountView* view = supervisor_.View(SelectedAccount());
    const bool any = view != nullptr;
    const bool wanted = any && BotWanted(view->state);
    // A running bot can be stopped or restarted, but not started or removed. A stopped one, or one
    // that needs the player, can be started or removed. With RunsElsewhere only the settings stay
    // open. "any" is tested first in each expression, so a null view is never read.
    start_->setEnabled(any && !wanted && view->state != AccountState::RunsElsewhere);
    stop_->setEnabled(wanted);
    restart_->setEnabled(wanted);
    edit_->setEnabled(any);
    remove_->setEnabled(any && !wanted && view->state != AccountState::RunsElsewhere);
}

void AccountsWindow::ShowProblem(const QString& text) {
    if (!text.isEmpty()) {
        // open() returns at once, so the box is created on the heap and deletes itself when
        // closed.
        auto* box = new QMessageBox(QMessageBox::Warning, kTitle, text, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
}

// --- adding, changing, taking in, removing ---

AccountDialog* AccountsWindow::OpenAddDialog() {
    AccountFacts facts;
    facts.choices = NewAccountChoices();
    auto* dialog = new AccountDialog(
        AccountDialog::Mode::Add, {}, facts, {},
        [this](const AccountDialog& d) { return SaveNew(d); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QString AccountsWindow::SaveNew(const AccountDialog& dialog) {
    try {
        // The accounts root may not exist before the first account is added.
        QDir().mkpath(seams_.root);
        CreateAccount(seams_.root, dialog.Name(), dialog.Facts(), *seams_.writer);
    } catch (const AccountFilesError& error) {
        return QString::fromStdString(error.what());
    }
    // Refreshing before selecting lets the new folder reach the table without waiting for the
    // five-second timer; SelectAccount() can only find names the table has.
    supervisor_.Refresh();
    SelectAccount(dialog.Name());
    return {};
}

AccountDialog* AccountsWindow::OpenEditDialog() {
    const QString name = SelectedAccount();
    const AccountView* view = supervisor_.View(name);
    if (view == nullptr) {
        return nullptr;
    }
    auto* dialog = new AccountDialog(
        AccountDialog::Mode::Edit, name, ReadAccount(view->folder), view->cities,
        [this, name](const AccountDialog& d) { return SaveEdit(name, d); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QString AccountsWindow::SaveEdit(const QString& name, const AccountDialog& dialog) {
    const AccountView* view = supervisor_.View(name);
    if (view == nullptr) {
        return QStringLiteral("Аккаунта «%1» больше нет.").arg(name);
    }
    try {
        WriteAccount(view->folder, dialog.Facts(), *seams_.writer);
    } catch (const AccountFilesError& error) {
        return QString::fromStdString(error.what());
    }
    // A running bot read its choices when it started.
    if (BotWanted(view->state)) {
        supervisor_.Restart(name);
    }
    return {};
}

QString AccountsWindow::TakeIn(const QString& source) {
    // cleanPath() drops a trailing slash, after which fileName() would be empty: "/home/bot/"
    // gives "bot".
    QString name = QFileInfo(QDir::cleanPath(source)).fileName();
    // When "bot" is refused, "bot 2", "bot 3" and so on are tried, up to "bot 99". The bound ends
    // the loop for a name that no number can make acceptable.
    for (int n = 2; !AccountNameProblem(seams_.root, name).isEmpty() && n < 100; ++n) {
        name = QStringLiteral("%1 %2").arg(QFileInfo(QDir::cleanPath(source)).fileName()).arg(n);
    }
    try {
        QDir().mkpath(seams_.root);
        TakeInFolder(source, seams_.root, name, *seams_.reader, *seams_.writer);
    } catch (const AccountFilesError& error) {
        return QString::fromStdString(error.what());
    }
    supervisor_.Refresh();
    SelectAccount(name);
    return {};
}

QMessageBox* AccountsWindow::AskRemove() {
    const QString name = SelectedAccount();
    const AccountView* view = supervisor_.View(name);
    if (view == nullptr) {
        return nullptr;
    }
    auto* box = new QMessageBox(
        QMessageBox::Question, kTitle,
        QStringLiteral("Убрать аккаунт «%1» из списка?\n\nЕго папка с настройками и журналом "
                       "будет перенесена в %2 — или удалена, если вы выберете «Удалить папку».")
            .arg(name, QDir::toNativeSeparators(RemovedAccountsFolder(seams_.root))),
        QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("RemoveQuestion"));
    QPushButton* keep = box->addButton(QStringLiteral("Убрать из списка"), QMessageBox::AcceptRole);
    keep->setObjectName(QStringLiteral("RemoveKeepFolder"));
    QPushButton* wipe =
        box->addButton(QStringLiteral("Удалить папку"), QMessageBox::DestructiveRole);
    wipe->setObjectName(QStringLiteral("RemoveDeleteFolder"));
    box->addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole)
        ->setObjectName(QStringLiteral("RemoveCancel"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The name is captured when the question is asked, so a later change of selection cannot
    // switch the account. Buttons are compared by pointer; Cancel matches neither and changes
    // nothing.
    connect(box, &QMessageBox::buttonClicked, this, [this, name, keep, wipe](QAbstractButton* b) {
        if (b == keep || b == wipe) {
            Remove(name, b == wipe);
        }
    });
    box->open();
    return box;
}

TelegramDialog* AccountsWindow::OpenTelegramDialog() {
    // The dialog is a child of this window and deletes itself on closing, so finding one means it
    // is still open. It is raised, and no second one is made for the same settings.
    if (auto* open = findChild<TelegramDialog*>()) {
        open->raise();
        return open;
    }
    // The test message is about no one account: it names the window and
    // its folder.
    const AccountName heading{QStringLiteral("окно аккаунтов"),
                              QFileInfo(QDir::cleanPath(seams_.root)).fileName()};
    auto* dialog = new TelegramDialog(
        telegram_->TheSettings(), *seams_.writer, seams_.botApiUrl, heading,
        [this] { telegram_->Reload(); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

void AccountsWindow::Remove(const QString& name, bool deleteFiles) {
    const AccountView* view = supervisor_.View(name);
    if (view == nullptr) {
        return;
    }
    // The folder is copied out because the view belongs to the supervisor and may not outlast
    // Stop(). Stop() is called before any file is moved or deleted.
    const QString folder = view->folder;
    supervisor_.Stop(name);
    try {
        RemoveAccount(folder, deleteFiles);
    } catch (const AccountFilesError& error) {
        // On failure the account stays in the list, and the log and buttons are left as they are.
        ShowProblem(QString::fromStdString(error.what()));
        return;
    }
    supervisor_.Refresh();
    dayLog_->Show(nullptr);
    UpdateButtons();
    UpdateSummary();
}

void AccountsWindow::SetAutostart(bool on) {
    try {
        if (on) {
            QDir().mkpath(seams_.root);
            WriteAutostartEntry(seams_.program, seams_.root);
        } else {
            RemoveAutostartEntry(seams_.root);
        }
    } catch (const AutostartError& error) {
        ShowProblem(QString::fromUtf8(error.what()));
    }
    // The box is set from what is really on disk, so when writing or removing the entry fails the
    // tick goes back to the true state.
    autostart_->setChecked(AutostartEntryExists(seams_.root));
}

// --- the tray, the end ---

void AccountsWindow::StartInTray() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        hide();
    } else {
        // Without a tray a hidden window could not be brought back, so it is only minimised.
        showMinimized();
    }
}

void AccountsWindow::RestoreFromTray() {
    // Only the minimised flag is cleared, so a maximised window comes back maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void AccountsWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() &&
        QSystemTrayIcon::isSystemTrayAvailable()) {
        // After the state change has been handled, or the window shows again.
        QTimer::singleShot(0, this, [this] {
            // Checked again because the window may have been restored before the timer fired.
            if (isMinimized()) {
                hide();
            }
        });
    }
}

void AccountsWindow::BeginExit() {
    if (exiting_) {
        return;
    }
    // Set first, so that a second "Выход" or close does nothing and UpdateSummary() leaves the
    // text below in place.
    exiting_ = true;
    summary_->setText(QStringLiteral("Останавливаем ботов…"));
    trayMenu_->setEnabled(false);
    // Once the bots have ended, the messages they left (or their ends) go
    // out, for a bounded time: an outage of Telegram holds no exit long.
    const auto finish = [this] {
        // finish can be reached both by the signal and by the timer below; the flag lets the last
        // messages be awaited only once.
        if (lastWords_) {
            return;
        }
        lastWords_ = true;
        telegram_->WhenDelivered([this] {
            // Set before quit(), so that a close event reaching the window from here on is
            // accepted and not refused by closeEvent().
            exitDone_ = true;
            tray_->hide();
            QCoreApplication::quit();
        });
    };
    // Connected before StopForExit(), so that the signal is not missed if the bots end during that
    // call.
    connect(&supervisor_, &Supervisor::AllBotsEnded, this, finish);
    supervisor_.StopForExit();
    // If no bot is left to end, the signal may not come, so finish is started here. It goes
    // through the event loop because quit() has no effect before the loop runs.
    if (supervisor_.AllEnded()) {
        QTimer::singleShot(0, this, finish);
    }
}

void AccountsWindow::closeEvent(QCloseEvent* event) {
    if (exitDone_) {
        event->accept();
        return;
    }
    // The window stays open to show that the bots are being stopped. Further attempts to close it
    // are refused as well, until exitDone_ is set.
    event->ignore();
    BeginExit();
}

}  // namespace kamora
