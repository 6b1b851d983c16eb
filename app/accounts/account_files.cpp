/*
 * Creates, reads, rewrites, imports and removes account folders, each built around an options.ini.
 * The public functions check their preconditions first, then touch the disk, and report failure by
 * throwing AccountFilesError through Fail. Write turns settings and vault errors into that same
 * type, which the clean-up in CreateAccount and TakeInFolder relies on. WriteFacts is the one
 * place that stores a filled-in form, for new and changed accounts alike.
 */
#include "app/accounts/account_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "store/folder_lock.h"
#include "store/password_vault.h"
#include "store/settings.h"
#include "store/vault_forms.h"

namespace kamora {

namespace {

const QString kUser = QStringLiteral("user");
const QString kOptionsFile = QStringLiteral("options.ini");

// The text is kept as UTF-8 in the exception, so whoever shows what() has to decode it as UTF-8.
[[noreturn]] void Fail(const QString& text) {
    throw AccountFilesError(text.toStdString());
}

QString OptionsPath(const QString& folder) {
    return QDir(folder).filePath(kOptionsFile);
}

// Windows' rules too: the same root may be a Windows user's documents.
bool NameCharacterAllowed(QChar c) {
    // Code units below 32 are control characters, so a tab (9) is refused while a space (32)
    // passes here.
    return c.unicode() >= 32 && !QStringLiteral("/\\:*?\"<>|").contains(c);
}

// Runs a step that writes to `options` and translates its two known errors into a message for the
// player. Other exceptions pass through unchanged.
void Write(Settings& options, const std::function<void()>& step) {
    try {
        step();
    } catch (const SettingsWriteError&) {
        Fail(QStringLiteral("Не удалось записать %1.")
                 .arg(QDir::toNativeSeparators(options.Path())));
    } catch (const VaultError&) {
        Fail(QStringLiteral("Пароль не удалось защитить: хранилище ключа недоступно."));
    }
}

void WriteFacts(Settings& options, const AccountFacts& facts, PasswordVault& vault) {
    // The passwords are protected before anything is written.
    const QString stored = facts.password.isEmpty() ? QString() : vault.Protect(facts.password);
    WriteProxyFields(options, vault, facts.proxy);
    options.WriteInteger(kUser, QStringLiteral("portal"), facts.portal);
    options.WriteString(kUser, QStringLiteral("login"), facts.login.trimmed());
    // Without a typed password the key is not written, so the one already in the file stays.
    if (!stored.isEmpty()) {
        options.WriteString(kUser, QStringLiteral("pass"), stored);
    }
    WriteChoices(options, facts.choices);
}

// Only files are visited, so empty subfolders are not carried over. A missing `from` yields no
// files, and `to` is then simply an empty folder.
void CopyTree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) {
        Fail(QStringLiteral("Не удалось создать папку %1.").arg(QDir::toNativeSeparators(to)));
    }
    QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        // The path below `from` is kept: with `from` ending in log, log/a/b.txt lands in `to` as
        // a/b.txt.
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
        // QFile::copy does not create folders, so the target's own folder has to be there first.
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(file, target)) {
            Fail(QStringLiteral("Не удалось скопировать %1.").arg(QDir::toNativeSeparators(file)));
        }
    }
}

// A password the template unit could not open (the keyring's form, or the
// clear text of older files) is saved again in the writer's form.
void ProtectForEveryRunner(const QString& folder, PasswordVault& reader, PasswordVault& writer) {
    Settings options(OptionsPath(folder));
    const QString stored = options.ReadString(kUser, QStringLiteral("pass"), {});
    // No password, or one already in the file or DPAPI form, needs no work; anything else is read
    // and stored anew.
    if (stored.isEmpty() || stored.startsWith(vault_forms::kFile) ||
        stored.startsWith(vault_forms::kDpapi)) {
        return;
    }
    const QString password = reader.Unprotect(stored);
    Write(options, [&] {
        // One that cannot be opened here is of no use to any bot: the player
        // types it again in the account's dialog.
        options.WriteString(kUser, QStringLiteral("pass"),
                            password.isEmpty() ? QString() : writer.Protect(password));
    });
}

}  // namespace

AccountChoices NewAccountChoices() {
    AccountChoices choices;
    choices.saveCredentials = true;
    return choices;
}

// Gives the text for the first rule the name breaks, so the order of the tests decides which one
// the player sees.
QString AccountNameProblem(const QString& root, const QString& name) {
    if (name.trimmed().isEmpty()) {
        return QStringLiteral("Укажите имя аккаунта.");
    }
    // Windows drops dots and spaces at the end of a folder's name, so such a name would not match
    // the folder really made.
    if (name != name.trimmed() || name.endsWith(u'.') || name == QStringLiteral("..")) {
        return QStringLiteral("Имя не может начинаться или кончаться пробелом или точкой.");
    }
    if (name.size() > 64) {
        return QStringLiteral("Имя длиннее 64 знаков.");
    }
    for (const QChar c : name) {
        if (!NameCharacterAllowed(c)) {
            return QStringLiteral("В имени нельзя использовать знаки / \\ : * ? \" < > |.");
        }
    }
    for (const QString& taken : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Case is ignored because on Windows "Anna" and "anna" are one folder; the message quotes
        // the spelling already on disk.
        if (taken.compare(name, Qt::CaseInsensitive) == 0) {
            return QStringLiteral("Аккаунт «%1» уже есть.").arg(taken);
        }
    }
    return {};
}

QString CreateAccount(const QString& root, const QString& name, const AccountFacts& facts,
                      PasswordVault& vault) {
    // The name is checked before the folder is made, because the clean-up below deletes that
    // folder with all it holds.
    if (const QString problem = AccountNameProblem(root, name); !problem.isEmpty()) {
        Fail(problem);
    }
    const QString folder = QDir(root).filePath(name);
    if (!QDir().mkpath(folder)) {
        Fail(QStringLiteral("Не удалось создать папку %1.").arg(QDir::toNativeSeparators(folder)));
    }
    Settings options(OptionsPath(folder));
    try {
        Write(options, [&] { WriteFacts(options, facts, vault); });
    } catch (const AccountFilesError&) {
        // A failed save must not leave a half-made account in the list, where its name would then
        // count as taken.
        QDir(folder).removeRecursively();
        throw;
    }
    return folder;
}

AccountFacts ReadAccount(const QString& folder) {
    const Settings options(OptionsPath(folder));
    AccountFacts facts;
    // Any stored number other than 1 is read as 0, so the result is always a valid index for the
    // dialog's network list.
    facts.portal = options.ReadInteger(kUser, QStringLiteral("portal"), 0) == 1 ? 1 : 0;
    facts.login = options.ReadString(kUser, QStringLiteral("login"), {});
    // Only the fact that a password is stored is passed on, not its protected text.
    facts.hasSavedPassword = !options.ReadString(kUser, QStringLiteral("pass"), {}).isEmpty();
    facts.choices = ReadChoices(options);
    facts.proxy = ReadProxyFields(options);
    return facts;
}

void WriteAccount(const QString& folder, const AccountFacts& facts, PasswordVault& vault) {
    Settings options(OptionsPath(folder));
    Write(options, [&] { WriteFacts(options, facts, vault); });
}

QString TakeInFolder(const QString& source, const QString& root, const QString& name,
                     PasswordVault& reader, PasswordVault& writer) {
    const QString from = QDir(source).absolutePath();
    if (!QFileInfo::exists(OptionsPath(from))) {
        Fail(QStringLiteral("В папке %1 нет options.ini: это не папка бота.")
                 .arg(QDir::toNativeSeparators(from)));
    }
    // A process number of 0 means no bot is running there. This is tested before copying, so the
    // files are not taken while a bot may be writing them.
    if (const qint64 pid = FolderLock(from).RunningOwner(); pid != 0) {
        Fail(QStringLiteral("В папке %1 сейчас работает бот (процесс %2): сначала закройте его.")
                 .arg(QDir::toNativeSeparators(from))
                 .arg(pid));
    }
    if (const QString problem = AccountNameProblem(root, name); !problem.isEmpty()) {
        Fail(problem);
    }
    const QString folder = QDir(root).filePath(name);
    try {
        CopyTree(QStringLiteral("%1/log").arg(from), QDir(folder).filePath(QStringLiteral("log")));
        // kamora.ini is optional and skipped when absent; options.ini was found above.
        for (const QString& file : {kOptionsFile, QStringLiteral("kamora.ini")}) {
            const QString path = QDir(from).filePath(file);
            if (QFileInfo::exists(path) && !QFile::copy(path, QDir(folder).filePath(file))) {
                Fail(QStringLiteral("Не удалось скопировать %1.")
                         .arg(QDir::toNativeSeparators(path)));
            }
        }
        // Works on the copied options.ini, so the source keeps its password as it was. Inside the
        // try, a failure here removes the copy too.
        ProtectForEveryRunner(folder, reader, writer);
    } catch (const AccountFilesError&) {
        QDir(folder).removeRecursively();
        throw;
    }
    return folder;
}

QString RemovedAccountsFolder(const QString& root) {
    // cleanPath drops a trailing slash: "/x/accounts/" gives "/x/accounts-removed", where the bare
    // text would give a folder "-removed" inside the root.
    return QDir::cleanPath(root) + QStringLiteral("-removed");
}

QString RemoveAccount(const QString& folder, bool deleteFiles) {
    // Tested for both ways of removal, since a running bot still uses the folder's files.
    if (const qint64 pid = FolderLock(folder).RunningOwner(); pid != 0) {
        Fail(QStringLiteral("В папке аккаунта работает бот (процесс %1): сначала остановите его.")
                 .arg(pid));
    }
    if (deleteFiles) {
        if (!QDir(folder).removeRecursively()) {
            Fail(QStringLiteral("Не удалось удалить папку %1.")
                     .arg(QDir::toNativeSeparators(folder)));
        }
        return {};
    }
    const QFileInfo info(folder);
    // The account's parent folder is taken as the root, so `folder` has to lie directly under it.
    const QString removed = RemovedAccountsFolder(info.absolutePath());
    QDir().mkpath(removed);
    QString target = QDir(removed).filePath(info.fileName());
    // Earlier removals are kept: if "Anna" is there already, the next one becomes "Anna (2)", then
    // "Anna (3)".
    for (int n = 2; QFileInfo::exists(target); ++n) {
        target = QDir(removed).filePath(QStringLiteral("%1 (%2)").arg(info.fileName()).arg(n));
    }
    if (!QDir().rename(info.absoluteFilePath(), target)) {
        Fail(QStringLiteral("Не удалось перенести папку %1 в %2.")
                 .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(target)));
    }
    return target;
}

}  // namespace kamora
