#include "core/online/AccountManager.h"
#include "TestSupport.h"
#include "core/common/IniFile.h"
#include "core/settings/Country.h"
#include "core/settings/UserData.h"

#include <gtest/gtest.h>

using namespace quillane;
using quillane::test::TempDir;

namespace {

TEST(AccountManager, RequestEncodesCodeNameAndPassword)
{
    struct Case {
        const char* base;
        const char* code;
        const char* user;
        const char* password;
        const char* url;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080", "DE", "Hans Meier", "a&b c", //
         "http://127.0.0.1:8080/qln/shopscripts/accountmanager.php4?Country=DE&Action=show&UserID=Hans+Meier"
         "&password=a%26b+c"},
        {"https://o.example/x/", "G B", "", "p=w#\xE4", //
         "https://o.example/x/qln/shopscripts/accountmanager.php4?Country=G+B&Action=show&UserID="
         "&password=p%3Dw%23%E4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AccountPageUrl(c.base, c.code, "show", c.user, c.password), c.url) << c.user;
    }
}

TEST(AccountManager, CountryCodeDefaultsToDE)
{
    TempDir dir;
    const std::string table = dir.write("countries.dat", "[Ireland]\r\nCountryCode=IE\r\n"
                                                         "[Germany]\r\nLanguageDefault=deutsch\r\n"
                                                         "[Austria]\r\nCountryCode=\r\n");
    EXPECT_EQ(AccountCountryCode(table, "Ireland"), "IE");
    EXPECT_EQ(AccountCountryCode(table, "Germany"), "DE");
    EXPECT_EQ(AccountCountryCode(table, "Austria"), "DE");
    EXPECT_EQ(AccountCountryCode(table, "Atlantis"), "DE");
}

TEST(AccountManager, AddressUnderTheServiceOnly)
{
    struct Case {
        const char* base;
        const char* address;
        bool under;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/qln/shopscripts/accountmanager.php4?x=1", true},
        {"http://127.0.0.1:8080/", "HTTP://127.0.0.1:8080/", true},
        {"https://Orders.Example/", "https://orders.example:443/qln/", true},
        {"https://orders.example/svc", "https://orders.example/svc/qln/x", true},
        {"http://127.0.0.1:8080", "http://127.0.0.1:80801/qln/", false},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080.evil/qln/", false},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8081/qln/", false},
        {"http://127.0.0.1:8080", "http://127.0.0.1/qln/", false},
        {"http://127.0.0.1:8080", "https://127.0.0.1:8080/qln/", false},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080@evil.example/qln/", false},
        {"http://127.0.0.1:8080", "http://evil.example\\@127.0.0.1:8080/qln/", false},
        {"http://127.0.0.1:8080", "http://127.0.0.10:8080/", false},
        {"https://orders.example/svc", "https://orders.example/svcx/qln/", false},
        {"https://orders.example/svc", "https://orders.example/other?/svc/", false},
        {"https://orders.example/", "https://orders.example.evil/", false},
        {"https://orders.example/", "file:///qln/x.html", false},
        {"https://orders.example/", "about:blank", false},
        {"https://orders.example/", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddressUnder(c.base, c.address), c.under) << c.base << " / " << c.address;
    }
}

class TakeOverTest : public ::testing::Test {
protected:
    static constexpr const char* kService = "http://127.0.0.1:8080/";

    void SetUp() override
    {
        home_.write("quillane.ini", std::string("[Account]\r\nUserID=old\r\nPassword=oldpass\r\nCountry=Germany\r\n"
                                                "[Services]\r\nOrderService=") +
                                        kService + "\r\n");
    }
    std::string stored(const char* key) const
    {
        return IniFile(SettingsFilePath(home_.path())).ReadString("Account", key, "<none>");
    }

    TempDir home_;
};

TEST_F(TakeOverTest, TakesTheMarkersOnlyFromTheServicesPages)
{
    const std::string both = "<head></head><body><p>Done</p>\n<!-- UserID=hans meier -->\n"
                             "<!-- Password=n\xE4u&pass -->\n</body>";
    struct Case {
        const char* what;
        std::string address;
        std::string html;
        bool taken;
        const char* userId;
        const char* password;
    };
    const Case cases[] = {
        {"the service's page", std::string(kService) + "qln/shopscripts/accountmanager.php4?Action=create", both, true,
         "hans meier", "n\xE4u&pass"},
        {"no comment", std::string(kService) + "qln/shopscripts/accountmanager.php4", "<body><p>a=b</p></body>", false,
         "old", "oldpass"},
        {"a comment without markers", std::string(kService) + "qln/", "<body><!-- build=7 --></body>", false, "old",
         "oldpass"},
        {"another port", "http://127.0.0.1:8081/qln/shopscripts/accountmanager.php4", both, false, "old", "oldpass"},
        {"a longer port", "http://127.0.0.1:80801/qln/shopscripts/accountmanager.php4", both, false, "old", "oldpass"},
        {"a look-alike host", "http://127.0.0.1:8080.evil/qln/shopscripts/accountmanager.php4", both, false, "old",
         "oldpass"},
        {"only the name", std::string(kService) + "qln/x", "<!-- UserID=neu -->", true, "neu", "oldpass"},
        {"only the password", std::string(kService) + "qln/x", "<!-- Password=geheim -->", true, "old", "geheim"},
        {"an empty name", std::string(kService) + "qln/x", "<!-- UserID= --><!-- Password=p -->", true, "", "p"},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(TakeOverAccount(home_.path(), c.address, c.html), c.taken) << c.what;
        EXPECT_EQ(stored("UserID"), c.userId) << c.what;
        EXPECT_EQ(stored("Password"), c.password) << c.what;
    }
    // What else the file holds stays.
    EXPECT_EQ(IniFile(SettingsFilePath(home_.path())).ReadString("Account", "Country", ""), "Germany");
}

TEST_F(TakeOverTest, TakenOverValuesAreWhatTheUserDataReads)
{
    home_.write("countries.dat", "[Germany]\r\nLanguageDefault=deutsch\r\n");
    home_.write("quillane.ini", std::string("[Account]\r\nCountry=Germany\r\n[Connection]\r\nConnection=1\r\n"
                                            "[Services]\r\nOrderService=") +
                                    kService + "\r\n");
    ASSERT_TRUE(TakeOverAccount(home_.path(), std::string(kService) + "qln/",
                                "<!-- UserID=merchant -->\n<!-- Password=s3cret pw -->"));
    TUserData user;
    EXPECT_EQ(ReadUserData(home_.path(), "Ireland", user), "");
    EXPECT_EQ(user.UserID, "merchant");
    EXPECT_EQ(user.Password, "s3cret pw");
}

} // namespace
