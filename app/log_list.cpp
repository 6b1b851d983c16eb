#include "app/log_list.h"

#include <QAbstractItemView>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

namespace kamora {

namespace {

constexpr int kMessageRole = Qt::UserRole;
constexpr int kCountRole = Qt::UserRole + 1;
constexpr int kFirstTimeRole = Qt::UserRole + 2;

struct Parts {
    QString time;
    QString message;
};

// "H:mm:ss: text": the time holds no ": ".
Parts Split(const QString& listLine) {
    // The first ": " is the cut, so a text with its own stays whole: "9:05:07: A: b" gives
    // "9:05:07" and "A: b".
    const qsizetype cut = listLine.indexOf(QStringLiteral(": "));
    if (cut < 0) {
        return {QString(), listLine};
    }
    return {listLine.left(cut), listLine.mid(cut + 2)};
}

QString EntryText(const Parts& last, int count) {
    const QString line =
        last.time.isEmpty() ? last.message : last.time + QStringLiteral(": ") + last.message;
    // The count stays on the line's last word wherever the line wraps.
    return count == 1 ? line : line + QStringLiteral("\u00a0(×%1)").arg(count);
}

QString EntryToolTip(const QString& firstTime, const Parts& last, int count) {
    if (count == 1) {
        return EntryText(last, 1);
    }
    return last.message + QLatin1Char('\n') +
           QStringLiteral("Повторов: %1, с %2 по %3.").arg(count).arg(firstTime, last.time);
}

}  // namespace

void AddToLogList(QComboBox& list, const QString& listLine) {
    const Parts parts = Split(listLine);
    const int last = list.count() - 1;
    // Only the last entry is looked at, so A, B, A makes three entries. The stored text is
    // compared because the shown one carries the time and count.
    if (last >= 0 && list.itemData(last, kMessageRole).toString() == parts.message) {
        const int count = list.itemData(last, kCountRole).toInt() + 1;
        const QString firstTime = list.itemData(last, kFirstTimeRole).toString();
        list.setItemText(last, EntryText(parts, count));
        list.setItemData(last, count, kCountRole);
        list.setItemData(last, EntryToolTip(firstTime, parts, count), Qt::ToolTipRole);
        return;
    }
    list.addItem(EntryText(parts, 1));
    const int added = list.count() - 1;
    list.setItemData(added, parts.message, kMessageRole);
    list.setItemData(added, 1, kCountRole);
    list.setItemData(added, parts.time, kFirstTimeRole);
    list.setItemData(added, EntryToolTip(parts.time, parts, 1), Qt::ToolTipRole);
}

int LogListBox::PopupWidth(int availableWidth) const {
    const QAbstractItemView* list = view();
    // The view's own size hint for the column stops at the box's width.
    constexpr int kItemPadding = 12;
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(itemText(i)));
    }
    const int frame = 2 * list->frameWidth() + kItemPadding;
    const int scrollBar =
        count() > maxVisibleItems() ? list->verticalScrollBar()->sizeHint().width() : 0;
    return std::clamp(widest + frame + scrollBar, width(), std::max(width(), availableWidth));
}

void LogListBox::showPopup() {
    const QScreen* shown = screen();
    const int available = shown != nullptr ? shown->availableGeometry().width() : width();
    view()->setMinimumWidth(PopupWidth(available));
    QComboBox::showPopup();
}

void LogListBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    option.currentText =
        fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width() - 2);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

int LogListCount(const QComboBox& list, int index) {
    return list.itemData(index, kCountRole).toInt();
}

}  // namespace kamora
