#pragma once
// The table of accounts: one row per account folder, its columns read from
// the supervisor's view of each; a row changes as soon as the supervisor
// tells of a change. Qt::UserRole holds each cell's sort key.

#include <QAbstractTableModel>
#include <QStringList>

namespace kamora {

class Clock;
class Supervisor;
struct AccountView;
struct TodayTotals;

class AccountsTable : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { Account, Network, State, Energy, Today, NextCycle, LastLine, ColumnCount };

    AccountsTable(Supervisor& supervisor, Clock& clock, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The account of a row; empty for none.
    QString NameAt(int row) const;
    int RowOf(const QString& name) const;
    // The cell's text as the table shows it, for a row by account name.
    QString Text(const QString& name, Column column) const;

  private:
    void OnChanged(const QString& name);
    QVariant Display(const AccountView& view, int column) const;
    QVariant ToolTip(const AccountView& view, int column) const;
    QVariant SortKey(const AccountView& view, int column) const;

    Supervisor& supervisor_;
    Clock& clock_;
    QStringList names_;
};

// The "Сегодня" column: "ходки 3, папиросы 2, прибыль 1, наезды 0".
QString TodayShort(const TodayTotals& today);

// "ВКонтакте", "Мой Мир", or "?" when not known yet.
QString NetworkName(int portal);

}  // namespace kamora
