// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/caught_command.h"
#include "testing/on_terminal.h"
#include "testing/source_path.h"
#include "testing/temporary_directory.h"
#include "testing/worked_examples.h"
#include "tools/commands.h"

namespace kalendro::tools {
namespace {

namespace fs = std::filesystem;
using testing::CommandResult;
using testing::RunCaught;

class CalendarCommandTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(target); }

    // The test's own mailbox instead of the one beside it.
    void WriteMailbox(const std::string& text) {
        store = directory.Path() / "mailbox.json";
        std::ofstream(store) << text;
    }

    static CommandResult Run(const std::vector<std::string>& arguments) {
        return RunCaught(RunCalendarCommand, arguments);
    }

    CommandResult RunRange(std::vector<std::string> more = {}) {
        std::vector<std::string> arguments = {"--store", store.string(), "--target", target.string(),
                                              "--from",  "2002-11-05",   "--to",     "2002-11-07"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return Run(arguments);
    }

    testing::TemporaryDirectory directory;
    fs::path target = directory.Path() / "player";
    // Two calendars: the default one holding the two appointments of the iCalendar worked example, and Agenda.
    fs::path store = testing::SourcePath("tools/two-calendars-mailbox.json");
};

TEST_F(CalendarCommandTest, WritesTheDefaultCalendarAndListsEachAppointment) {
    const CommandResult result = RunRange();
    const fs::path written = target / "Calendars" / "vCalendar.ics";
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The C locale's short date form is MM/dd/yy.
    EXPECT_EQ(result.out,
              "11/05/02 1 Budget meeting\n11/06/02 Holiday\n2 appointments written to " + written.string() + "\n");
    EXPECT_EQ(testing::ReadFileBytes(written), testing::WorkedExampleCalendar());
}

TEST_F(CalendarCommandTest, FolderOfTheTreeWithItsNameInTheFileName) {
    const CommandResult result = RunRange({"--folder", "Personal Folders/Agenda", "--use-calendar-name"});
    const fs::path written = target / "Calendars" / "AgendavCalendar.ics";
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "11/05/02 0 Agenda item\n1 appointments written to " + written.string() + "\n");
    EXPECT_TRUE(fs::exists(written));
    EXPECT_FALSE(fs::exists(target / "Calendars" / "vCalendar.ics"));
}

TEST_F(CalendarCommandTest, UsageErrorsExitWithTwoAndSayWhatIsWrong) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--colour", "red"}, "unknown option \"--colour\""},
        {{"--folder", "Personal Folders/Tasks"}, "no calendar folder \"Personal Folders/Tasks\""},
        {{"--folder", "Agenda"}, "no calendar folder \"Agenda\""},
        {{"--from", "2002-11-08"}, "--to 2002-11-07 lies before --from 2002-11-08"},
        {{"--to", "5.11.2002"}, "--to wants a day as YYYY-MM-DD"},
        {{"--to", "2002-02-30"}, "--to wants a day as YYYY-MM-DD"},
        {{"--to", "9999-12-31"}, "--to 9999-12-31 lies after the last day a range may end on, 9999-12-30"},
        {{"--folder"}, "--folder wants a value"},
        {{"--caldav", "http://127.0.0.1:9/c/"}, "one of --target DIR and --caldav URL are required"},
        {{"--prune"}, "--user and --prune go with --caldav URL"},
        {{"--user", "jane"}, "--user and --prune go with --caldav URL"},
    };
    const std::vector<std::pair<std::string, std::string>> urls = {
        {"ftp://127.0.0.1/c/", "--caldav wants an http:// or https:// URL, not \"ftp://127.0.0.1/c/\""},
        {"127.0.0.1/c/", "--caldav wants an http:// or https:// URL"},
        {"https://jane:secret@127.0.0.1/c/", "--caldav URL holds a user: give it with --user"},
    };
    for (const auto& [url, complaint] : urls) {
        const CommandResult result = Run({"--store", store.string(), "--caldav", url});
        EXPECT_EQ(result.status, 2) << complaint;
        EXPECT_NE(result.err.find(complaint), std::string::npos) << result.err;
    }
    for (const auto& [more, complaint] : cases) {
        const CommandResult result = RunRange(more);
        EXPECT_EQ(result.status, 2) << complaint;
        EXPECT_NE(result.err.find(complaint), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    const CommandResult withoutTarget = Run({"--store", store.string()});
    EXPECT_EQ(withoutTarget.status, 2);
    EXPECT_NE(withoutTarget.err.find("--target DIR"), std::string::npos);
    EXPECT_FALSE(fs::exists(target / "Calendars"));
}

// A store "X/A" holding "B" and a store "X" holding "A/B" both fit "X/A/B"; one was picked silently.
TEST_F(CalendarCommandTest, AmbiguousFolderPathIsAUsageErrorAndEscapedSlashesTellThePathsApart) {
    WriteMailbox(R"({"format": "kalendro-mailbox/1", "stores": [
        {"name": "X/A", "folders": [{"name": "B", "defaultItemType": 1, "default": "calendar", "items": [
            {"type": "AppointmentItem", "Start": "2002-11-05T09:00:00", "End": "2002-11-05T10:00:00",
             "Subject": "In B"}]}]},
        {"name": "X", "folders": [{"name": "A/B", "defaultItemType": 1, "items": [
            {"type": "AppointmentItem", "Start": "2002-11-05T09:00:00", "End": "2002-11-05T10:00:00",
             "Subject": "In A/B"}]}]}]})");
    const CommandResult ambiguous = RunRange({"--folder", "X/A/B"});
    EXPECT_EQ(ambiguous.status, 2);
    EXPECT_NE(ambiguous.err.find(R"(the calendar folder "X/A/B" is ambiguous; name one of "X\/A/B", "X/A\/B")"),
              std::string::npos)
        << ambiguous.err;
    EXPECT_FALSE(fs::exists(target / "Calendars"));
    EXPECT_NE(RunRange({"--folder", R"(X\/A/B)"}).out.find(" In B\n"), std::string::npos);
    EXPECT_NE(RunRange({"--folder", R"(X/A\/B)"}).out.find(" In A/B\n"), std::string::npos);
}

// A subject's escape sequences reached the terminal as they were.
TEST_F(CalendarCommandTest, ListingOnATerminalShowsControlCharactersEscaped) {
    WriteMailbox(R"({"format": "kalendro-mailbox/1", "stores": [{"name": "P", "folders": [
        {"name": "Calendar", "defaultItemType": 1, "default": "calendar", "items": [
            {"type": "AppointmentItem", "Start": "2002-11-05T09:00:00", "End": "2002-11-05T10:00:00",
             "Subject": "Bell\u0007 and \u001b[2J clear"}]}]}]})");
    EXPECT_NE(RunRange().out.find(" Bell\a and \x1B[2J clear\n"), std::string::npos);
    const testing::OnTerminal terminal;
    const CommandResult onTerminal = RunRange();
    EXPECT_NE(onTerminal.out.find(" Bell\\x07 and \\x1B[2J clear\n"), std::string::npos) << onTerminal.out;
}

TEST_F(CalendarCommandTest, FailurePathExitsWithOneAndTellsTheCause) {
    WriteMailbox(R"({"format": "kalendro-mailbox/1", "stores": [{"name": "Personal Folders", "folders": [
        {"name": "Calendar", "defaultItemType": 1, "default": "calendar"},
        {"name": "Work: 2002", "defaultItemType": 1}]}]})");
    const CommandResult result = RunRange({"--folder", "Personal Folders/Work: 2002", "--use-calendar-name"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("The output file could not be created at the specified path.\nRun-time error '52': ", 0),
              0u)
        << result.err;
    EXPECT_TRUE(fs::is_empty(target / "Calendars"));
}

TEST_F(CalendarCommandTest, MissingTargetIsAMissingDrive) {
    fs::remove_all(target);
    const CommandResult result = RunRange();
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("The output file could not be created at the specified path."), std::string::npos);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(CalendarCommandTest, ATargetThatIsAFileIsNamedInTheFailure) {
    fs::remove_all(target);
    std::ofstream(target) << "not a folder";
    const CommandResult result = RunRange();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find((target / "Calendars").string()), std::string::npos) << result.err;
    EXPECT_EQ(testing::ReadFileBytes(target), "not a folder");
}

TEST_F(CalendarCommandTest, ACalendarsFolderThatIsALinkIsAFailureNamingIt) {
    const fs::path elsewhere = directory.Path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, target / "Calendars");
    const CommandResult result = RunRange();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("The output file could not be created at the specified path.\nRun-time error '75': ", 0),
              0u)
        << result.err;
    EXPECT_NE(result.err.find((target / "Calendars").string() + " is a symbolic link"), std::string::npos)
        << result.err;
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(CalendarCommandTest, UnreadableStoreIsReportedWithItsNumber) {
    store = directory.Path() / "missing.json";
    const CommandResult result = RunRange();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("Run-time error '429':", 0), 0u) << result.err;
    EXPECT_FALSE(fs::exists(target / "Calendars"));
}

TEST_F(CalendarCommandTest, HelpDocumentsEveryOption) {
    const CommandResult result = Run({"--help"});
    EXPECT_EQ(result.status, 0);
    for (const char* option : {"--store FILE", "--target DIR", "--from", "--to", "--folder", "--use-calendar-name",
                               "--caldav URL", "--user NAME", "--prune", "KALENDRO_PASSWORD"}) {
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace kalendro::tools
