#include "app/accounts/day_log_view.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

#include "app/log_list.h"
#include "fleet/account_view.h"
#include "store/day_log.h"

namespace kamora {

DayLogView::DayLogView(QWidget* parent)
    : QWidget(parent),
      title_(new QLabel(this)),
      entries_(new QComboBox(this)),
      list_(new QListView(this)) {
    entries_->hide();
    list_->setObjectName(QStringLiteral("DayLog"));
    list_->setModel(entries_->model());
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setUniformItemSizes(true);
    title_->setObjectName(QStringLiteral("DayLogTitle"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title_);
    layout->addWidget(list_);
    Show(nullptr);
}

void DayLogView::Show(const AccountView* view) {
    entries_->clear();
    name_ = view != nullptr ? view->name : QString();
    if (view == nullptr) {
        title_->setText(QStringLiteral("Журнал за сегодня: выберите аккаунт в таблице"));
        return;
    }
    title_->setText(QStringLiteral("Журнал за сегодня: %1").arg(view->name));
    // The day of the bot's clock when it has told one, else this machine's.
    const QDate day =
        view->lastLineTime.isValid() ? view->lastLineTime.date() : QDate::currentDate();
    const QString logFolder = QDir(view->folder).filePath(QStringLiteral("log"));
    for (const DayLogLine& line : ReadDayLog(DayLogPath(logFolder, day))) {
        AddToLogList(*entries_, ListLine(line));
    }
    shownLines_ = view->logLines;
    list_->scrollToBottom();
}

void DayLogView::Update(const AccountView& view) {
    if (view.name != name_ || view.logLines == shownLines_) {
        return;
    }
    // Only the newest line is known; lines told while this view looked
    // elsewhere came with the day's file.
    shownLines_ = view.logLines;
    AddToLogList(*entries_, view.lastLineTime.toString(QStringLiteral("H:mm:ss")) +
                                QStringLiteral(": ") + view.lastLine);
    list_->scrollToBottom();
}

int DayLogView::EntryCount() const {
    return entries_->count();
}

QString DayLogView::EntryText(int row) const {
    return entries_->itemText(row);
}

}  // namespace kamora
