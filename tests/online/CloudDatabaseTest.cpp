// The cloud stand-in's storage: who may read and write which document, typed fields and their text form,
// a second connection to the same file, and files that are locked, damaged or left by a process that
// ended in the middle of a write.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/CloudDatabase.h"
#include "platform/CloudServices.h"
#include "engine/services/MainThread.h"
#include "tests/support/EngineFixture.h"

using namespace farm::platform;

namespace {

class CloudDatabaseTest : public engine::testing::EngineFixture {
protected:
    std::string File() const { return (dataDir() / "cloud.sqlite").string(); }
    static CloudDocument Doc(int64_t hc) { return {{"HC", CloudValue(hc)}, {"Name", CloudValue("farm")}}; }
    // A failed read and a missing document both come out as -1, a value no test stores under HC,
    // so one comparison covers the success and the number.
    static int64_t HcOf(const CloudResult<std::optional<CloudDocument>>& read) {
        return read.IsCompleted() && read.value ? *read.value->at("HC").Get<int64_t>() : -1;
    }
};

}  // namespace

TEST_F(CloudDatabaseTest, AnAccountReachesOnlyItsOwnSaveAndReadsOnlyItsOwnInbox) {
    CloudDatabase db(File());
    ASSERT_TRUE(db.OpenError().empty()) << db.OpenError();
    // WriteInbox names no caller, as it is the sender's side. Players may not write their inbox,
    // so this is how the test fills it.
    ASSERT_TRUE(db.WriteInbox("alice", Doc(5)).IsCompleted());
    ASSERT_TRUE(db.WriteInbox("bob", Doc(6)).IsCompleted());
    ASSERT_TRUE(db.Write("bob", "Users", "bob", Doc(7)).IsCompleted());

    struct Case {
        const char* caller;
        const char* collection;
        const char* id;
        bool mayRead, mayWrite;
    };
    // Having the same caller and id is not enough by itself: an empty caller is refused its empty
    // id, and a collection other than Users and Inbox is refused even under the caller's own name.
    for (const Case& c : {Case{"alice", "Users", "alice", true, true}, Case{"alice", "Inbox", "alice", true, false},
                          Case{"alice", "Users", "bob", false, false}, Case{"alice", "Inbox", "bob", false, false},
                          Case{"", "Users", "", false, false}, Case{"alice", "Other", "alice", false, false}}) {
        SCOPED_TRACE(std::string(c.caller) + " " + c.collection + "/" + c.id);
        EXPECT_EQ(db.Read(c.caller, c.collection, c.id).IsCompleted(), c.mayRead);
        // Each row tries to write 99, so a refusal that still wrote would show up below as 99 in
        // place of 7, 6 or 5. The one permitted write goes to alice's own save, which is not read
        // again.
        auto write = db.Write(c.caller, c.collection, c.id, Doc(99));
        EXPECT_EQ(write.IsCompleted(), c.mayWrite);
        if (!c.mayWrite) {
            EXPECT_NE(write.error.find("permission denied"), std::string::npos);
        }
    }
    // What was refused changed nothing.
    EXPECT_EQ(HcOf(db.Read("bob", "Users", "bob")), 7);
    EXPECT_EQ(HcOf(db.Read("bob", "Inbox", "bob")), 6);
    EXPECT_EQ(HcOf(db.Read("alice", "Inbox", "alice")), 5);
}

TEST_F(CloudDatabaseTest, FieldsKeepTheirTypesAndIdsAreNeverPartOfTheSql) {
    CloudDatabase db(File());
    // Pasted into a statement, this id would close the quoted text and drop the table. It serves
    // as caller and id alike, so the permission check passes and the text really reaches the
    // database.
    const std::string id = "x'); DROP TABLE docs; --";
    // The length of 4 is given because the bytes contain a zero, where a plain C string would end.
    // The field must come back with the bytes after it.
    CloudDocument document{{"Blob", CloudValue(Bytes{std::string("\x78\x9c\0\xff", 4)})},
                           {"Int", CloudValue(int64_t{-3})},
                           {"Double", CloudValue(2.5)},
                           {"Bool", CloudValue(true)},
                           {"Null", CloudValue()},
                           {"Text", CloudValue("a \"quoted\" text")},
                           {"When", CloudValue(ServerTimestamp{})}};
    ASSERT_TRUE(db.Write(id, "Users", id, document).IsCompleted());
    auto read = db.Read(id, "Users", id);
    ASSERT_TRUE(read.IsCompleted() && read.value) << read.error;
    for (const char* name : {"Blob", "Int", "Double", "Bool", "Null", "Text"})
        EXPECT_EQ(read.value->at(name), document.at(name)) << name;
    EXPECT_NE(read.value->at("When").Get<Timestamp>(), nullptr);  // the placeholder became the write's time
    // Two different answers: someone else's document is a fault, while the caller's own document
    // that was never written is simply no value.
    EXPECT_TRUE(db.Read(id, "Users", "nobody").IsFaulted());
    EXPECT_FALSE(db.Read("nobody", "Users", "nobody").value.has_value());
}

TEST_F(CloudDatabaseTest, TheTextFormOfEachKindOfValue) {
    struct Case {
        CloudValue value;
        const char* text;
    };
    // Whole doubles lose their decimals, so 150.0 reads like the integer 150. Timestamps count
    // milliseconds: 86400000 is 24 x 3600 x 1000, one day after the start of 1970.
    for (const Case& c : {Case{CloudValue(), ""}, Case{CloudValue(true), "True"}, Case{CloudValue(int64_t{150}), "150"},
                          Case{CloudValue(150.0), "150"}, Case{CloudValue(1.5), "1.5"}, Case{CloudValue("A"), "A"},
                          Case{CloudValue(Timestamp{86400000}), "1970-01-02T00:00:00.000Z"}})
        EXPECT_EQ(c.value.Text(), c.text);
}

TEST_F(CloudDatabaseTest, AStoredFieldOfUnknownShapeRefusesTheWholeDocument) {
    {
        CloudDatabase db(File());
        ASSERT_TRUE(db.Write("alice", "Users", "alice", Doc(1)).IsCompleted());
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &raw), SQLITE_OK);
    // The stored text is replaced behind the database's back: HC stays valid, but Blob claims to
    // be bytes and holds a number. The read must fail and name the field, rather than return a
    // document that quietly lacks it.
    ASSERT_EQ(sqlite3_exec(raw,
                           "UPDATE docs SET fields = '{\"HC\":{\"type\":\"int\",\"value\":1},"
                           "\"Blob\":{\"type\":\"bytes\",\"value\":42}}'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    CloudDatabase db(File());
    auto read = db.Read("alice", "Users", "alice");
    EXPECT_TRUE(read.IsFaulted());
    EXPECT_NE(read.error.find("Blob"), std::string::npos);
}

TEST_F(CloudDatabaseTest, TwoConnectionsShareTheFileAndALockedFileFailsTheCallOnly) {
    CloudDatabase first(File(), 50);
    CloudDatabase second(File(), 50);
    ASSERT_TRUE(first.Write("alice", "Users", "alice", Doc(1)).IsCompleted());
    EXPECT_EQ(HcOf(second.Read("alice", "Users", "alice")), 1);

    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &locker), SQLITE_OK);
    // An exclusive transaction on a third connection keeps the others from writing until the
    // ROLLBACK. The blocked call reports the lock as an error, and the same connection works again
    // afterwards without being reopened.
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto blocked = second.Write("alice", "Users", "alice", Doc(2));
    EXPECT_TRUE(blocked.IsFaulted());
    EXPECT_NE(blocked.error.find("locked"), std::string::npos) << blocked.error;
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    EXPECT_TRUE(second.Write("alice", "Users", "alice", Doc(3)).IsCompleted());
    EXPECT_EQ(HcOf(first.Read("alice", "Users", "alice")), 3);
}

TEST_F(CloudDatabaseTest, ADamagedFileMakesTheServicesUnavailable) {
    // A SQLite file begins with a fixed header, and 8192 copies of one byte have none, so the file
    // cannot be read as a database.
    std::ofstream(File(), std::ios::binary) << std::string(8192, '\x5a');
    CloudDatabase db(File());
    // Opening does not throw. The failure is kept in OpenError, and the calls made afterwards come
    // back as faults.
    EXPECT_FALSE(db.OpenError().empty());
    EXPECT_TRUE(db.Read("alice", "Users", "alice").IsFaulted());
    EXPECT_TRUE(db.Write("alice", "Users", "alice", Doc(1)).IsFaulted());
    EXPECT_TRUE(db.Account("google.com", "alice", "Alice").IsFaulted());

    CloudServices services(File());
    std::optional<DependencyStatus> status;
    services.CheckAndFixDependencies([&](DependencyStatus s) { status = s; });
    // The answer arrives through the frames, so the loop keeps stepping with a millisecond's pause
    // between tries. After 2000 tries it gives up, and the assertion below fails instead of the
    // test hanging.
    for (int i = 0; i < 2000 && !status; ++i) {
        Step();
        usleep(1000);
    }
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, DependencyStatus::Available);
}

// On the way out the game ends the default services: what was queued runs to its end before the call
// returns, so no request is left running while the process's statics are torn down.
TEST_F(CloudDatabaseTest, ShuttingDownTheDefaultServicesFinishesTheirQueuedRequestsFirst) {
    SetCloudDatabasePath(File());
    // Answers left waiting by earlier tests would spoil the count of 20, so the queue is emptied
    // first.
    engine::MainThreadDispatcher::Clear();
    int answered = 0;
    for (int i = 0; i < 20; ++i) Cloud().CheckAndFixDependencies([&answered](DependencyStatus) { ++answered; });
    ShutdownCloud();
    EXPECT_EQ(engine::MainThreadDispatcher::PendingCount(), 20u);  // every request ran; answers wait for a frame
    // The answers write to a local variable by reference, so they have to run before this test
    // returns.
    engine::MainThreadDispatcher::RunPending();
    EXPECT_EQ(answered, 20);
    SetCloudDatabasePath({});
}

TEST_F(CloudDatabaseTest, AProcessEndedInTheMiddleOfAWriteLeavesThePreviousDocumentWhole) {
    {
        // This connection is closed before the fork, because an SQLite connection must not be
        // carried into a child process.
        CloudDatabase db(File());
        ASSERT_TRUE(db.Write("alice", "Users", "alice", Doc(1)).IsCompleted());
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CloudDatabase db(File());
        // The hook ends the child once the write has begun. _exit runs no destructors or exit
        // handlers, so nothing gets to finish or roll back the write, much as if the process had
        // been killed.
        db.SetHookForTests([](const char* stage) {
            if (std::string(stage) == "write:begun") _exit(0);
        });
        db.Write("alice", "Users", "alice", Doc(2));
        _exit(3);  // the hook did not run
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 0 comes from the hook and 3 from a write that ran through, so this proves the child
    // really stopped midway before the file is judged.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    CloudDatabase db(File());
    // The half-made write of 2 must have left the earlier 1. The next write must succeed as well,
    // so the dead process leaves no lock behind.
    EXPECT_EQ(HcOf(db.Read("alice", "Users", "alice")), 1);
    EXPECT_TRUE(db.Write("alice", "Users", "alice", Doc(4)).IsCompleted());
}

TEST_F(CloudDatabaseTest, AnAccountIsStablePerProviderAndSubject) {
    CloudDatabase db(File());
    auto first = db.Account("google.com", "alice", "Alice");
    // The provider and subject together choose the account. A new display name is stored but does
    // not change the user id, and an empty name leaves the stored one alone.
    auto again = db.Account("google.com", "alice", "Alice B.");
    auto other = db.Account("facebook.com", "alice", "Alice");
    ASSERT_TRUE(first.IsCompleted() && again.IsCompleted() && other.IsCompleted());
    EXPECT_EQ(first.value.UserId, again.value.UserId);
    EXPECT_EQ(again.value.DisplayName, "Alice B.");
    EXPECT_EQ(db.Account("google.com", "alice", "").value.DisplayName, "Alice B.");  // the inbox writer's look-up
    EXPECT_NE(first.value.UserId, other.value.UserId);
    EXPECT_EQ(first.value.UserId.size(), 28u);
}

TEST(PickedAccountTest, ScriptedOutcomesParse) {
    // The text is split at its first two colons, and what follows belongs to the name, so a name
    // may contain a colon of its own.
    auto in = PickedAccount::Parse("signed-in:alice:Alice: the farmer");
    ASSERT_TRUE(in);
    EXPECT_EQ(in->outcome, PickedAccount::Outcome::SignedIn);
    EXPECT_EQ(in->subject, "alice");
    EXPECT_EQ(in->displayName, "Alice: the farmer");
    // A subject left out altogether becomes "player", but one left empty between two colons is
    // refused, as the last line checks.
    EXPECT_EQ(PickedAccount::Parse("signed-in")->subject, "player");
    EXPECT_EQ(PickedAccount::Parse("cancelled")->outcome, PickedAccount::Outcome::Cancelled);
    EXPECT_EQ(PickedAccount::Parse("failed:no network")->error, "no network");
    EXPECT_FALSE(PickedAccount::Parse("maybe"));
    EXPECT_FALSE(PickedAccount::Parse("signed-in::Name"));
}

TEST(CloudFieldArgumentTest, TheInboxWritersFieldsParse) {
    struct Case {
        const char* argument;
        std::optional<CloudValue> value;
    };
    // The first "=" ends the name, so "Stamp=a=b" holds "a=b". Without a type the value is text,
    // and a bare name gives a null. Refused are trailing letters after a number, a bool other than
    // its known words, an empty name, an unknown type, and a type with no value.
    for (const Case& c : {Case{"HC=150", CloudValue("150")}, Case{"HC:int=150", CloudValue(int64_t{150})},
                          Case{"X:double=1.5", CloudValue(1.5)}, Case{"Cat", CloudValue()},
                          Case{"B:bool=true", CloudValue(true)}, Case{"Stamp=a=b", CloudValue("a=b")},
                          Case{"HC:int=12x", std::nullopt}, Case{"B:bool=yes", std::nullopt},
                          Case{"=5", std::nullopt}, Case{"X:blob=1", std::nullopt}, Case{"X:int", std::nullopt}}) {
        std::string error;
        auto parsed = ParseFieldArgument(c.argument, &error);
        EXPECT_EQ(parsed.has_value(), c.value.has_value()) << c.argument;
        if (parsed && c.value) {
            EXPECT_EQ(parsed->second, *c.value) << c.argument;
        }
        // A refusal has to say why, since the missing result alone tells the caller nothing.
        if (!parsed) {
            EXPECT_FALSE(error.empty()) << c.argument;
        }
    }
}
