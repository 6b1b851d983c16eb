#pragma once
// Today's log of the account chosen in the table, below it: read from the
// account's day file when it is chosen, then line by line as its bot tells
// them. Repeats of one line are collapsed into one entry with a count, as
// in the one-account window's list (the same code keeps the entries).

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QListView;

namespace kamora {

struct AccountView;

class DayLogView : public QWidget {
    Q_OBJECT
  public:
    explicit DayLogView(QWidget* parent = nullptr);

    // Null: no account chosen.
    void Show(const AccountView* view);
    // The chosen account changed: a new log line is added.
    void Update(const AccountView& view);

    QString ShownAccount() const { return name_; }
    int EntryCount() const;
    QString EntryText(int row) const;

  private:
    QLabel* title_;
    // The entries live in the one-account window's kind of list; this view
    // shows its model whole instead of as a drop-down.
    QComboBox* entries_;
    QListView* list_;
    QString name_;
    int shownLines_ = 0;
};

}  // namespace kamora
