// The sign-in form bodies: field order, names as they stand, values
// form-encoded over windows-1251.

#include <gtest/gtest.h>
#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "common/cp1251.h"
#include "social/sign_in.h"

namespace kamora {
namespace {

using Fields = std::vector<std::pair<QString, QString>>;

// An independent form decoder: split at '&' and the first '=', '+' is a
// space, %XX a byte, the bytes read as windows-1251.
Fields DecodeForm(const QString& body) {
    Fields fields;
    for (const QString& part : body.split(QLatin1Char('&'))) {
        // Only the first '=' separates, so a later one stays in the value. Without any '=' eq is
        // -1, and both left and mid return the whole part, so a bare name shows up as its own
        // value.
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        QByteArray raw = part.mid(eq + 1).toLatin1();
        // This has to come before the percent decoding. Afterwards a real plus sign, sent as %2B,
        // would be turned into a blank too.
        raw.replace('+', ' ');
        fields.emplace_back(part.left(eq), FromCp1251(QByteArray::fromPercentEncoding(raw)));
    }
    return fields;
}

bool IsPrintableAscii(const QString& text) {
    for (const QChar c : text) {
        // The range starts at 0x21, so a raw blank fails as well as control characters and letters
        // outside ASCII.
        if (c.unicode() < 0x21 || c.unicode() > 0x7E) {
            return false;
        }
    }
    return true;
}

struct FormCase {
    const char* label;
    QString body;
    QString expected;
};

TEST(SignInForms, BodiesHaveTheFieldsInOrder) {
    const FormCase cases[] = {
        {"login service",
         VkLoginServiceForm(QStringLiteral("vk.example"), QStringLiteral("user@mail.ru"),
                            QStringLiteral("secret")),
         QStringLiteral("act=login&q=1&al_frame=1&expire=&captcha_sid=&captcha_key="
                        "&from_host=vk.example&email=user%40mail.ru&pass=secret")},
        {"login service, host with port",
         VkLoginServiceForm(QStringLiteral("127.0.0.1:8001"), QStringLiteral("79001234567"),
                            QStringLiteral("pw")),
         QStringLiteral("act=login&q=1&al_frame=1&expire=&captcha_sid=&captcha_key="
                        "&from_host=127.0.0.1%3A8001&email=79001234567&pass=pw")},
        {"classic", VkClassicForm(QStringLiteral("user@mail.ru"), QStringLiteral("secret")),
         QStringLiteral("expire=&email=user%40mail.ru&pass=secret&vk=")},
        {"moi mir",
         MoiMirForm(QStringLiteral("https://my.example/"), QStringLiteral("ivan@mail.ru"),
                    QStringLiteral("secret"))
             .value_or(QString()),
         QStringLiteral("page=https%3A%2F%2Fmy.example%2F&Login=ivan&Domain=mail.ru"
                        "&Password=secret")},
    };
    for (const FormCase& c : cases) {
        EXPECT_EQ(c.body, c.expected) << c.label;
    }
}

TEST(SignInForms, AwkwardValuesArriveUnchangedAfterDecoding) {
    // Each piece can break a careless encoding: '&' and '=' would split the field, '+' and the
    // blank could change places, and the literal "%20" would turn into a blank if its percent sign
    // were not escaped.
    const QString password = QStringLiteral("a&b=c+d e%20Пароль\"ё~");
    const QString login = QStringLiteral("Иван Петров+1");
    const Fields expected[] = {
        {{"act", "login"},
         {"q", "1"},
         {"al_frame", "1"},
         {"expire", ""},
         {"captcha_sid", ""},
         {"captcha_key", ""},
         {"from_host", "vk.example"},
         {"email", login},
         {"pass", password}},
        {{"expire", ""}, {"email", login}, {"pass", password}, {"vk", ""}},
        {{"page", "https://my.example/"},
         {"Login", login},
         {"Domain", "почта.рф"},
         {"Password", password}},
    };
    // The order must match the rows of expected, since both are read with the same index. Only the
    // Moi Mir login gets a domain added, and the form has to take it off again.
    const QString bodies[] = {
        VkLoginServiceForm(QStringLiteral("vk.example"), login, password),
        VkClassicForm(login, password),
        MoiMirForm(QStringLiteral("https://my.example/"), login + QStringLiteral("@почта.рф"),
                   password)
            .value_or(QString()),
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // HttpPost turns the text into windows-1251 bytes; plain ASCII passes
        // through that unchanged.
        EXPECT_TRUE(IsPrintableAscii(bodies[i])) << bodies[i].toStdString();
        EXPECT_EQ(DecodeForm(bodies[i]), expected[i]);
    }
}

TEST(SignInForms, CyrillicIsSentAsWindows1251Bytes) {
    // "П" is 0xCF and "ё" 0xB8 in windows-1251 (UTF-8 would give %D0%9F, %D1%91).
    EXPECT_EQ(VkClassicForm(QStringLiteral("a"), QStringLiteral("Пё")),
              QStringLiteral("expire=&email=a&pass=%CF%B8&vk="));
}

struct MoiMirCase {
    const char* label;
    QString login;
    // No value means that the form is refused. Otherwise the pair holds the expected Login and
    // Domain.
    std::optional<std::pair<QString, QString>> loginAndDomain;
};

TEST(SignInForms, MoiMirSplitsTheLoginAtTheFirstAtSign) {
    // Whatever follows a second at sign is dropped: "a@b@c@d" gives a and b. An empty part on
    // either side is accepted, and only a login without any at sign gives no form.
    const MoiMirCase cases[] = {
        {"plain", "ivan@mail.ru", std::pair{QString("ivan"), QString("mail.ru")}},
        {"two at signs", "ivan@mail.ru@extra", std::pair{QString("ivan"), QString("mail.ru")}},
        {"three at signs", "a@b@c@d", std::pair{QString("a"), QString("b")}},
        {"trailing at sign", "ivan@", std::pair{QString("ivan"), QString()}},
        {"leading at sign", "@mail.ru", std::pair{QString(), QString("mail.ru")}},
        {"no at sign", "ivan", std::nullopt},
    };
    for (const MoiMirCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<QString> body =
            MoiMirForm(QStringLiteral("http://127.0.0.1:9000/"), c.login, QStringLiteral("pw"));
        // Stops on a mismatch, so that past the check below both the body and the expected pair
        // exist.
        ASSERT_EQ(body.has_value(), c.loginAndDomain.has_value());
        if (!body) {
            continue;
        }
        // The body is decoded before comparing, so this test depends on field order and values but
        // not on how they are escaped.
        EXPECT_EQ(DecodeForm(*body), (Fields{{"page", "http://127.0.0.1:9000/"},
                                             {"Login", c.loginAndDomain->first},
                                             {"Domain", c.loginAndDomain->second},
                                             {"Password", "pw"}}));
    }
}

}  // namespace
}  // namespace kamora
