/*
 * Runs window tests in a temporary current directory, so that relative paths such as ./options.ini
 * end up there. SetUp enters it and prepares the vault and the message sink. Open then builds a
 * bot and a window, so options meant for the start are written before it.
 */
#include "window_fixture.h"

#include <QFile>
#include <QTest>

#include "store/settings.h"

namespace kamora::test {

bool WaitFor(const std::function<bool()>& condition, int ms) {
    return QTest::qWaitFor(condition, ms);
}

void WindowTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    previousDir_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    vault_ = std::make_unique<PasswordVault>(PasswordVault::KeyStore::File,
                                             dir_.filePath(QStringLiteral("keys")));
    SetMessageSink([this](MessageKind kind, const QString&, const QString& text) {
        messages_.push_back({kind, text});
    });
}

void WindowTest::TearDown() {
    // The window was built on the bot and goes first. The sink captures this fixture and must be
    // replaced before it is gone.
    form_.reset();
    bot_.reset();
    SetMessageSink({});
    QDir::setCurrent(previousDir_);
}

void WindowTest::WriteOptions(const QByteArray& content) {
    QFile file(OptionsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

void WindowTest::MakeOptionsUnwritable() {
    QFile::remove(OptionsPath());
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("options.ini")));
}

// To reopen within a test, reset form_ and then bot_ beforehand; otherwise the old bot is
// destroyed while its window still exists.
TForm1& WindowTest::Open() {
    bot_ = std::make_unique<Bot>(config_, clock_, *vault_);
    form_ = std::make_unique<TForm1>(*bot_);
    return *form_;
}

// A new Settings object for each call reads what is in the file now.
QString WindowTest::Stored(const QString& section, const QString& key) const {
    return Settings(OptionsPath()).ReadString(section, key, QStringLiteral("<missing>"));
}

}  // namespace kamora::test
