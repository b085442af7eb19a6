#include "dblist/path_parts.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(ReportPaths, DerivedFromTheArgument) {
  struct Case {
    const char* argument;
    const char* input;
    const char* output;
  } cases[] = {
      {"site", "SITE.QV2", "SITE.TXT"},
      {"site.dat", "SITE.DAT", "SITE.TXT"},
      {"Site.Qv2", "SITE.QV2", "SITE.TXT"},
      {"c:\\data\\site1", "C:\\DATA\\SITE1.QV2", "C:\\DATA\\SITE1.TXT"},
      {"c:site", "C:SITE.QV2", "C:SITE.TXT"},
      {"data/site", "DATA/SITE.QV2", "DATA/SITE.TXT"},
      {"dir.x\\site", "DIR.X\\SITE.QV2", "DIR.X\\SITE.TXT"},
      {"a.b.c", "A.B.C", "A.B.TXT"},
      {"longsitename", "LONGSITE.QV2", "LONGSITE.TXT"},
      {"site.qv2x", "SITE.QV2", "SITE.TXT"},
      {"site.", "SITE.", "SITE.TXT"},
      // Directory references: no name, the default extension after a
      // backslash.
      {"..", "..\\.QV2", "..\\.TXT"},
      {".", ".\\.QV2", ".\\.TXT"},
      {"c:..", "C:..\\.QV2", "C:..\\.TXT"},
      {"data\\..", "DATA\\..\\.QV2", "DATA\\..\\.TXT"},
      {"data/.", "DATA/.\\.QV2", "DATA/.\\.TXT"},
      // Dots that merely end a name.
      {"...", "...", "...TXT"},
      {"data\\x..", "DATA\\X..", "DATA\\X..TXT"},
      {"data\\", "DATA\\.QV2", "DATA\\.TXT"},
      // Blanks, colons and separators.
      {"   site", "SITE.QV2", "SITE.TXT"},
      {"site name", "SITE NAM.QV2", "SITE NAM.TXT"},
      {"", ".QV2", ".TXT"},
      {"  ", ".QV2", ".TXT"},
      {"ab:c", "AB:C.QV2", "AB:C.TXT"},
      {"\\sites\\north", "\\SITES\\NORTH.QV2", "\\SITES\\NORTH.TXT"},
      {"/sites/North.qv2", "/SITES/NORTH.QV2", "/SITES/NORTH.TXT"},
      {"c:/a\\b/site.x", "C:/A\\B/SITE.X", "C:/A\\B/SITE.TXT"},
      {"site.txt", "SITE.TXT", "SITE.TXT"},
      {"s\xe9te", "S\xe9TE.QV2", "S\xe9TE.TXT"},  // only a to z change
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    ReportPaths paths;
    ASSERT_EQ(deriveReportPaths(c.argument, paths), statusOk);
    EXPECT_EQ(paths.input, c.input);
    EXPECT_EQ(paths.output, c.output);
  }
}

TEST(ReportPaths, PartsOfASplitPath) {
  struct Case {
    const char* path;
    PathParts parts;
  } cases[] = {
      {"C:\\DATA\\SITE1.QV2", {"C:", "\\DATA\\", "SITE1", ".QV2"}},
      {"DIR.X\\SITE", {"", "DIR.X\\", "SITE", ""}},
      {"A.B.C", {"", "", "A.B", ".C"}},
      {"SITE.", {"", "", "SITE", "."}},
      {"C:..", {"C:", "..", "", ""}},
      {"\\..", {"", "\\..", "", ""}},
      {"X/Y\\Z", {"", "X/Y\\", "Z", ""}},
      {"ABCDEFGHIJ.KLMNOP", {"", "", "ABCDEFGH", ".KLM"}},
      {"A.B:C", {"", "", "A", ".B:C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PathParts parts{"junk", "junk", "junk", "junk"};
    ASSERT_EQ(splitPath(c.path, parts), statusOk);
    EXPECT_EQ(parts.drive, c.parts.drive);
    EXPECT_EQ(parts.directory, c.parts.directory);
    EXPECT_EQ(parts.name, c.parts.name);
    EXPECT_EQ(parts.extension, c.parts.extension);
  }
}

TEST(ReportPaths, RebuiltFromParts) {
  struct Case {
    PathParts parts;
    const char* path;
  } cases[] = {
      {{"C:", "DATA", "SITE", "QV2"}, "C:DATA\\SITE.QV2"},
      {{"C:", "DATA/", "SITE", ".QV2"}, "C:DATA/SITE.QV2"},
      {{"Cx", "", "SITE", ""}, "C:SITE"},
      {{"", "", "", ""}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(buildPath(c.parts), c.path);
  }
}

// A directory that would have to be cut names another directory, so it is
// refused; up to its limit every path fits in 79 characters.
TEST(ReportPaths, DirectoryLongerThanItsLimitIsRefusedWhole) {
  const std::string d61(61, 'D');
  const std::string d63(63, 'D');
  struct Case {
    std::string argument;
    bool derived;
    std::string input;
  } cases[] = {
      {"c:\\" + d63 + "\\longname.ext", true,
       "C:\\" + d63 + "\\LONGNAME.EXT"},
      {"c:\\" + d61 + "\\..", true, "C:\\" + d61 + "\\..\\.QV2"},
      {"c:\\" + d63 + "d\\site", false, "C:\\" + d63 + "D\\SITE.QV2"},
      {"c:\\" + d63 + "d\\longsitename", false,
       "C:\\" + d63 + "D\\LONGSITE.QV2"},
      {"\\" + d63 + "\\.", false, "\\" + d63 + "\\.\\.QV2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    ReportPaths paths;
    ASSERT_EQ(deriveReportPaths(c.argument, paths) == statusOk, c.derived);
    EXPECT_EQ(paths.input, c.input);
    if (c.derived) {
      EXPECT_LE(paths.input.size(), pathBufferSize - 1);
      EXPECT_LE(paths.output.size(), pathBufferSize - 1);
    } else {
      EXPECT_EQ(paths.output, "");
    }
  }
}

}  // namespace
}  // namespace qv
