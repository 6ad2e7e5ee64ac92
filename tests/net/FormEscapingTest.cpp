// The escaping of account fields before the query encoding.
#include "net/FormEscaping.h"

#include <QUrl>
#include <gtest/gtest.h>

TEST(FormEscaping, KeepsUnreservedCharactersAndTheApostropheOnly)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"", ""},
        {"Abc-09._~'", "Abc-09._~'"},
        {"p&ss%+", "p%26ss%25%2B"},
        {"!*();:@&=+$,/?%#[]", "%21%2A%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
        {QString::fromUtf8("’"), "%E2%80%99"}, // the right single quote, unlike the ASCII one
        {"a b\t\"<>\\^`{|}", "a%20b%09%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {QString::fromUtf8("张三"), "%E5%BC%A0%E4%B8%89"},
        {QString::fromUtf8("😀"), "%F0%9F%98%80"},
    };
    for (const auto& [plain, escaped] : cases) {
        EXPECT_EQ(formEscaped(plain), escaped) << plain.toStdString();
        // One percent-decoding gives the text back.
        EXPECT_EQ(QUrl::fromPercentEncoding(formEscaped(plain).toLatin1()), plain);
    }
}
