// nirvok-cli's command line as parseOptions reads it: the GNU forms, lists,
// and the refusals in getopt's words.
#include <cstdlib>

#include <gtest/gtest.h>

#include "cli/CliOptions.h"
#include "tests/support/TestSupport.h"

namespace nirvok::cli {
namespace {

using Args = std::vector<std::string>;

// Sets an environment variable of this process, or removes it for none.
void setVariable(const char* name, const char* value) {
#ifdef _WIN32
    ::_putenv_s(name, value != nullptr ? value : "");  // "" removes it
#else
    if (value != nullptr) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
#endif
}

TEST(parseOptions, MethodsListsAndSegments) {
    test::TempDir dir;
    test::writeFile(dir / "list.txt", "/l1\r\n/l2\n");
    std::string error;
    auto o = parseOptions({"a", "--method", "gutmann", "-l", dir / "list.txt", "b", "--", "-c"},
                          error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->method, TShredMethod::smGutmann);
    EXPECT_EQ(o->items, (Args{"a", "/l1", "/l2", "b", "-c"}));

    o = parseOptions({"--method=1", "--passes=3", "--keep", "--segment", "10:20", "-q", "x"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->method, TShredMethod::smPseudorandom);
    EXPECT_EQ(o->passes, 3);
    EXPECT_TRUE(o->keep && o->quiet && o->segmentOnly);
    EXPECT_EQ(o->segmentOffset, 10);
    EXPECT_EQ(o->segmentLength, 20);

    o = parseOptions({"x"}, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->method, TShredMethod::smUSDOD_E);  // value 3 by default

    const struct {
        Args args;
        const char* message;
    } bad[] = {
        {{}, "nothing to shred"},
        {{"--bogus", "x"}, "unrecognized option '--bogus'"},
        {{"-m", "6", "x"}, "unknown method '6'"},
        {{"-m"}, "option requires an argument -- 'm'"},
        {{"-m", "2", "-p", "2", "x"}, "--passes applies only"},
        {{"-p", "0", "x"}, "at least 1"},
        {{"-s", "5", "x"}, "OFFSET:LENGTH"},
        {{"-l", dir / "missing", "x"}, "cannot read list"},
        {{"-f", "/a", "-f", "/b"}, "takes one folder"},
        {{"-f", "/a", "--keep"}, "takes no PATH"},
        {{"a", "--report"}, "option '--report' requires an argument"},
        {{"a", "--verify=yes"}, "option '--verify' doesn't allow an argument"},
    };
    for (const auto& c : bad) {
        error.clear();
        EXPECT_FALSE(parseOptions(c.args, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(parseOptions, TakesTheGnuFormsAndKeepsThePathsInOrder) {
    test::TempDir dir;
    test::writeFile(dir / "list", "/l1\n/l2\n");
    test::writeFile(dir / "list0", std::string("/n\n1\0/n2\0", 9));
    const std::string list = dir / "list";
    const std::string list0 = dir / "list0";
    const struct {
        Args args;
        Args items;
        std::function<bool(const Options&)> holds;
    } cases[] = {
        {{"-kq", "a"}, {"a"}, [](const Options& o) { return o.keep && o.quiet; }},
        {{"-p3", "-m1", "a"}, {"a"},
         [](const Options& o) { return o.passes == 3 && o.method == TShredMethod::smPseudorandom; }},
        {{"-nvmzeros", "a"}, {"a"},
         [](const Options& o) { return o.dryRun && o.verbose && o.method == TShredMethod::smZeros; }},
        {{"-mgutmann", "a"}, {"a"}, [](const Options& o) { return o.method == TShredMethod::smGutmann; }},
        {{"--pas=3", "--meth", "zeros", "a"}, {"a"},
         [](const Options& o) { return o.passes == 3 && o.method == TShredMethod::smZeros; }},
        {{"--vers"}, {}, [](const Options& o) { return o.version; }},
        {{"--verb", "--verif", "--dry", "--nu", "a"}, {"a"},
         [](const Options& o) { return o.verbose && o.verify && o.dryRun && o.nulSeparated; }},
        {{"-ks0:4", "a"}, {"a"},
         [](const Options& o) { return o.keep && o.segmentOffset == 0 && o.segmentLength == 4; }},
        {{"--report=-", "a"}, {"a"}, [](const Options& o) { return o.report == "-"; }},
        // Options after paths; lists where they stand; "--" ends the options.
        {{"a", "-q", "-l", list, "b", "--", "-k", "--"}, {"a", "/l1", "/l2", "b", "-k", "--"},
         [](const Options& o) { return o.quiet && !o.keep; }},
        {{"-", "a"}, {"-", "a"}, nullptr},
        // -0 holds for every list, wherever it stands.
        {{"-l", list0, "-0"}, {"/n\n1", "/n2"}, [](const Options& o) { return o.nulSeparated; }},
        {{"--null", "--list=" + list0}, {"/n\n1", "/n2"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::string error;
        const auto o = parseOptions(c.args, error);
        ASSERT_TRUE(o) << error;
        EXPECT_EQ(o->items, c.items);
        if (c.holds) {
            EXPECT_TRUE(c.holds(*o));
        }
    }
    // Parsed again and again, as getopt starts afresh each time.
    std::string error;
    EXPECT_TRUE(parseOptions({"-k", "a"}, error));
    EXPECT_EQ(parseOptions({"a"}, error)->keep, false);

    // With POSIXLY_CORRECT the first path ends the options.
    setVariable("POSIXLY_CORRECT", "1");
    const auto posix = parseOptions({"-q", "a", "-k", "--", "b"}, error);
    setVariable("POSIXLY_CORRECT", nullptr);
    ASSERT_TRUE(posix) << error;
    EXPECT_EQ(posix->items, (Args{"a", "-k", "--", "b"}));
    EXPECT_TRUE(posix->quiet && !posix->keep);
}

TEST(parseOptions, RefusesWhatItCannotTakeWithTheReason) {
    test::TempDir dir;
    test::writeFile(dir / "list", "/l1\n");
    test::writeFile(dir / "list0", std::string("/a\0\0/b\0", 7));
    const struct {
        Args args;
        std::string error;
    } cases[] = {
        {{"--ver", "a"},
         "option '--ver' is ambiguous; possibilities: '--version' '--verify' '--verbose'"},
        {{"--bogus=1", "a"}, "unrecognized option '--bogus=1'"},
        {{"-kx", "a"}, "invalid option -- 'x'"},
        {{"-W", "a"}, "invalid option -- 'W'"},
        {{"a", "-p"}, "option requires an argument -- 'p'"},
        {{"a", "-kl"}, "option requires an argument -- 'l'"},
        {{"a", "--pas"}, "option '--passes' requires an argument"},
        {{"a", "--report"}, "option '--report' requires an argument"},
        {{"--kee=no", "a"}, "option '--keep' doesn't allow an argument"},
        {{"--null=1", "a"}, "option '--null' doesn't allow an argument"},
        {{"a", ""}, "an empty PATH names nothing"},
        {{"--", ""}, "an empty PATH names nothing"},
        {{"-m6", "a"}, "unknown method '6' (1-5, random, rcmp, dod-e, dod-ece, gutmann, zeros, ones)"},
        {{"-p0", "a"}, "passes must be a whole number of at least 1, not '0'"},
        {{"-s5", "-k", "a"}, "segment must be OFFSET:LENGTH in bytes, not '5'"},
        {{"-m2", "-p2", "a"}, "--passes applies only to the methods random, zeros and ones"},
        {{"-f/a", "-f/b"}, "--free-space takes one folder"},
        {{"-f/a", "-k"}, "--free-space takes no PATH, --list, --keep or --segment"},
        {{"-s0:1", "a"}, "--segment overwrites part of a file only: give --keep as well"},
        {{"-q"}, "nothing to shred: give a PATH or --list FILE"},
        {{"-l", "-", "--list=-"},
         "the standard input is given as a list twice: it can be read only once"},
        {{"-l", dir / "missing"}, "cannot read list " + dir / "missing" + ": No such file or directory"},
        {{"-0", "-l", dir / "list0"},
         "refusing list " + dir / "list0" + ": entry 2 is empty: an empty name names nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::string error;
        EXPECT_FALSE(parseOptions(c.args, error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace nirvok::cli
