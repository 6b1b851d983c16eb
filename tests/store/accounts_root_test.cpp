// Which folders count as accounts of a root: those right under it, and only
// those, however the paths are spelled.
#include "store/accounts_root.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kamora {
namespace {

struct AccountFolderCase {
    // GoogleTest makes this the end of the test's name, so it may hold only letters, digits and
    // underscores and must differ between rows.
    const char* name;
    QString folder;  // below the temporary folder, which holds root/ and other/
    bool account;
};

class IsAccountFolderTest : public ::testing::TestWithParam<AccountFolderCase> {};

TEST_P(IsAccountFolderTest, AnswersForTheFolder) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QDir dir(base.path());
    // mkpath makes missing parents too, so root/ and other/ come with these. root/boris is left
    // out on purpose: the NotThere row needs a path that does not exist.
    for (const char* folder : {"root/anna", "root/anna/log", "other/anna"}) {
        ASSERT_TRUE(dir.mkpath(QString::fromLatin1(folder)));
    }
    // An entry right under the root that is not a folder, so the place alone must not make it an
    // account.
    QFile file(dir.filePath(QStringLiteral("root/notes.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const AccountFolderCase& c = GetParam();
    // QDir::filePath joins the parts without tidying them, so "root/./anna/../anna/" arrives with
    // its dots and final slash, and IsAccountFolder has to see through them itself.
    EXPECT_EQ(IsAccountFolder(dir.filePath(QStringLiteral("root")), dir.filePath(c.folder)),
              c.account);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, IsAccountFolderTest,
    ::testing::Values(AccountFolderCase{"Account", QStringLiteral("root/anna"), true},
                      AccountFolderCase{"SpelledWithDots", QStringLiteral("root/./anna/../anna/"),
                                        true},
                      AccountFolderCase{"TheRootItself", QStringLiteral("root"), false},
                      AccountFolderCase{"DeeperDown", QStringLiteral("root/anna/log"), false},
                      AccountFolderCase{"SameNameElsewhere", QStringLiteral("other/anna"), false},
                      AccountFolderCase{"NotThere", QStringLiteral("root/boris"), false},
                      AccountFolderCase{"AFileInTheRoot", QStringLiteral("root/notes.txt"), false}),
    [](const ::testing::TestParamInfo<AccountFolderCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kamora
