/*
 * Turns the supervisor's account views into a Qt table model while keeping only the list of names
 * itself. For each cell data() turns the row into a name and the name into the supervisor's
 * current AccountView, then the role picks Display, ToolTip or SortKey to format it. No cell
 * values are stored, so on a change OnChanged only has to tell the attached views what to read
 * again. The supervisor and the clock are held by reference and must outlive the model.
 */
#include "app/accounts/accounts_table.h"

#include <QColor>
#include <QDir>
#include <limits>

#include "app/status_summary.h"
#include "common/clock.h"
#include "fleet/supervisor.h"

namespace kamora {

namespace {

const QString kNone = QStringLiteral("—");

// Picks the states whose text data() colours; Stopped and RunsElsewhere keep the normal colour.
bool Troubled(AccountState state) {
    return state == AccountState::Failing || state == AccountState::Stalled ||
           state == AccountState::Restarting || state == AccountState::NeedsYou;
}

// Those that need the player sort first.
int Urgency(AccountState state) {
    // There is no default case, so a compiler can warn when a new state is left out here. A value
    // that matches no case gets 6 and sorts after Stopped.
    switch (state) {
        case AccountState::NeedsYou:
            return 0;
        case AccountState::Failing:
        case AccountState::Stalled:
        case AccountState::Restarting:
            return 1;
        case AccountState::SigningIn:
        case AccountState::Waiting:
            return 2;
        case AccountState::Running:
            return 3;
        case AccountState::RunsElsewhere:
            return 4;
        case AccountState::Stopped:
            return 5;
    }
    return 6;
}

}  // namespace

QString TodayShort(const TodayTotals& today) {
    return QStringLiteral("ходки %1, папиросы %2, прибыль %3, наезды %4")
        .arg(today.missions)
        .arg(today.cigarettes)
        .arg(today.rewards)
        .arg(today.duels);
}

QString NetworkName(int portal) {
    switch (portal) {
        case 0:
            return QStringLiteral("ВКонтакте");
        case 1:
            return QStringLiteral("Мой Мир");
        default:
            return QStringLiteral("?");
    }
}

AccountsTable::AccountsTable(Supervisor& supervisor, Clock& clock, QObject* parent)
    : QAbstractTableModel(parent), supervisor_(supervisor), clock_(clock) {
    // Taken before the connection is made, so the first signal is compared with a real list and
    // not with an empty one, which would force a reset.
    names_ = supervisor_.Names();
    connect(&supervisor_, &Supervisor::AccountChanged, this, &AccountsTable::OnChanged);
}

void AccountsTable::OnChanged(const QString& name) {
    const QStringList names = supervisor_.Names();
    if (names != names_) {
        // The names or their order changed, so old row numbers no longer hold and the whole model
        // is reset. names_ has to change between the two calls. Attached views lose their
        // selection here.
        beginResetModel();
        names_ = names;
        endResetModel();
        return;
    }
    const int row = RowOf(name);
    // A name that is not in the list gives -1 and is ignored. Otherwise the whole row is reported,
    // since one change may touch several columns.
    if (row >= 0) {
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }
}

int AccountsTable::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

int AccountsTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString AccountsTable::NameAt(int row) const {
    // The lower bound also covers the row -1 of an invalid index.
    return row >= 0 && row < names_.size() ? names_.at(row) : QString();
}

int AccountsTable::RowOf(const QString& name) const {
    return static_cast<int>(names_.indexOf(name));
}

QString AccountsTable::Text(const QString& name, Column column) const {
    const int row = RowOf(name);
    return row < 0 ? QString() : data(index(row, column), Qt::DisplayRole).toString();
}

QVariant AccountsTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case Account:
            return QStringLiteral("Аккаунт");
        case Network:
            return QStringLiteral("Сеть");
        case State:
            return QStringLiteral("Состояние");
        case Energy:
            return QStringLiteral("Энергия");
        case Today:
            return QStringLiteral("Сегодня");
        case NextCycle:
            return QStringLiteral("Следующий цикл");
        case LastLine:
            return QStringLiteral("Последняя запись журнала");
        default:
            return {};
    }
}

QVariant AccountsTable::data(const QModelIndex& index, int role) const {
    const AccountView* view = supervisor_.View(NameAt(index.row()));
    // names_ can lag behind the supervisor until OnChanged runs, so a listed name may have no
    // view; its cells are blank until then.
    if (view == nullptr) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return Display(*view, index.column());
        case Qt::ToolTipRole:
            return ToolTip(*view, index.column());
        case Qt::UserRole:
            return SortKey(*view, index.column());
        case Qt::ForegroundRole:
            if (index.column() == State && Troubled(view->state)) {
                return QColor(0xff, 0xb4, 0x6e);
            }
            return {};
        default:
            return {};
    }
}

QVariant AccountsTable::Display(const AccountView& view, int column) const {
    switch (column) {
        case Account:
            return view.login.isEmpty() ? view.name
                                        : view.name + QStringLiteral(" (") + view.login + u')';
        case Network:
            return NetworkName(view.portal);
        case State:
            return StateText(view, clock_.Now());
        case Energy:
            // Zero is a real value and shows as "0"; only a negative energy becomes the dash.
            return view.energy >= 0 ? QString::number(view.energy) : kNone;
        case Today:
            return TodayShort(view.today);
        case NextCycle:
            return view.nextCycle.isValid() ? view.nextCycle.toString(QStringLiteral("HH:mm:ss"))
                                            : kNone;
        case LastLine:
            if (view.lastLine.isEmpty()) {
                return kNone;
            }
            // simplified() folds line breaks and runs of spaces, so "a\n  b" shows as "a b" and
            // fits one row. The tooltip keeps the line as it was written.
            return view.lastLineTime.toString(QStringLiteral("H:mm:ss")) + QStringLiteral(": ") +
                   view.lastLine.simplified();
        default:
            return {};
    }
}

QVariant AccountsTable::ToolTip(const AccountView& view, int column) const {
    switch (column) {
        case Account:
            return QDir::toNativeSeparators(view.folder);
        case State:
            // The bot's own message is added, after a blank line, only while the account needs the
            // player.
            if (view.state == AccountState::NeedsYou && !view.botMessage.isEmpty()) {
                return StateText(view, clock_.Now()) + QStringLiteral("\n\n") + view.botMessage;
            }
            return StateText(view, clock_.Now());
        case Today:
            return TodayText(view.today);
        case LastLine:
            return view.lastLine.isEmpty()
                       ? QVariant()
                       : QVariant(view.lastLineTime.toString(QStringLiteral("H:mm:ss")) +
                                  QStringLiteral(": ") + view.lastLine);
        default:
            return Display(view, column);
    }
}

// Numbers are returned as numbers so that the proxy compares them by value: as text, "10" would
// come before "9".
QVariant AccountsTable::SortKey(const AccountView& view, int column) const {
    switch (column) {
        case Account:
            return view.name.toLower();
        case Network:
            return view.portal;
        case State:
            // Urgency decides first and the enum value only separates states of equal urgency:
            // Running gives 3000 plus its value, Stopped 5000 plus its own. The groups stay apart
            // as long as enum values are below 1000.
            return Urgency(view.state) * 1000 + static_cast<int>(view.state);
        case Energy:
            return view.energy;
        case Today:
            return view.today.missions;
        case NextCycle:
            // An account without a next cycle gets the largest number and so comes last in
            // ascending order.
            return view.nextCycle.isValid() ? view.nextCycle.toMSecsSinceEpoch()
                                            : std::numeric_limits<qint64>::max();
        case LastLine:
            // An account with no log line yet counts as the oldest, so it comes first in ascending
            // order.
            return view.lastLineTime.isValid() ? view.lastLineTime.toMSecsSinceEpoch() : 0;
        default:
            return {};
    }
}

}  // namespace kamora
