// The table of an account's choices and the window it came from: every key
// names one of the window's controls, and its default is the state that
// control has when the window opens.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>

#include "store/account_choices.h"
#include "window_fixture.h"

namespace kamora::test {
namespace {

using ChoicesWindowTest = WindowTest;

TEST_F(ChoicesWindowTest, EveryKeyIsAControlInItsStartingState) {
    TForm1& form = Open();
    for (const ChoiceEntry& entry : ChoiceTable()) {
        const QString key = QString::fromLatin1(entry.key);
        if (entry.flag) {
            auto* box = form.findChild<QCheckBox*>(key);
            ASSERT_NE(box, nullptr) << entry.key;
            EXPECT_EQ(box->isChecked(), entry.byDefault != 0) << entry.key;
        } else {
            auto* list = form.findChild<QComboBox*>(key);
            ASSERT_NE(list, nullptr) << entry.key;
            // The city list is empty until the bot loads it.
            if (list->count() > 0) {
                EXPECT_EQ(list->currentIndex(), entry.byDefault) << entry.key;
            }
        }
    }
}

}  // namespace
}  // namespace kamora::test
