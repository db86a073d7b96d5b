/*
 * Checks how colon-separated keywords resolve to commands, using trees of probe commands that just
 * carry a class name. Small hand-made trees show how folders are created, searched and blocked by
 * a command of the same name. The KeywordTree fixture registers the whole keyword table instead
 * and looks keywords up for four sources, whose current folders move as a side effect of the
 * lookups. Folders don't own their nodes, so the tests keep the probes alive and free the folders
 * themselves.
 */
#include "remote/CommandTree.h"
#include "remote/Command.h"
#include "remote/KeywordTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace
{
// Stands for one command class in a tree built from the registration list.
class ProbeCommand : public CCommand
{
public:
    explicit ProbeCommand(const wchar_t* cls) : className(cls) {}
    void ExecuteCommand(CRawCommand*) override {}
    CString className;
};

// Climbs to the root and puts names in front: from DS it builds "DS", then "PM:DS". The root has
// no parent and is left out, so the root itself gives an empty path.
CString PathOf(const CPathElement* node)
{
    CString path;
    for (; node && node->GetParent(); node = node->GetParent())
        path = path.IsEmpty() ? node->GetName() : node->GetName() + L":" + path;
    return path;
}

// Folders do not own their children; a test tree frees the folders it made.
void DeleteSubfolders(CFolderElement* folder)
{
    // The cast picks out folders; commands belong to the test and must not be deleted. A folder's
    // own subfolders go before it does. The child map keeps the stale pointers, so this is for a
    // tree that is about to end.
    for (auto& [name, node] : folder->Children())
        if (auto* sub = dynamic_cast<CFolderElement*>(node))
        {
            DeleteSubfolders(sub);
            delete sub;
        }
}

struct TestRoot : CFolderElement
{
    TestRoot() : CFolderElement(CString(L"Root")) {}
    // Runs before the base destructor, while the child map still exists.
    ~TestRoot() override { DeleteSubfolders(this); }
};

// Climbing from the returned folder through DET and PM to the root shows that the missing levels
// were made and linked, not just the last one.
TEST(FolderElement, CreatesMissingLevelsWithParents)
{
    TestRoot root;
    CFolderElement* time = root.GetOrCreateFolder(CString(L"PM:DET:TIME"));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetName(), CString(L"TIME"));
    auto* det = dynamic_cast<CFolderElement*>(time->GetParent());
    ASSERT_NE(det, nullptr);
    EXPECT_EQ(det->GetName(), CString(L"DET"));
    auto* pm = dynamic_cast<CFolderElement*>(det->GetParent());
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(pm->GetParent(), &root);
    EXPECT_EQ(root.Find(CString(L"PM")), pm);
    // walking again finds the same folders
    EXPECT_EQ(root.GetOrCreateFolder(CString(L"PM:DET:TIME")), time);
    EXPECT_EQ(root.GetOrCreateFolder(CString(L"PM:DET")), det);
    EXPECT_EQ(root.GetOrCreateFolder(CString()), &root);
}

TEST(FolderElement, ALevelThatNamesACommandGivesNull)
{
    ProbeCommand chan(L"CChannel"), foo(L"X"); // outlive the tree
    TestRoot root;
    // CHAN is now a command, so it can't serve as a folder: the calls below must fail and not
    // replace it.
    ASSERT_TRUE(RegisterCommand(&root, CString(L"PM:CHAN"), &chan));
    EXPECT_EQ(root.GetOrCreateFolder(CString(L"PM:CHAN:FOO")), nullptr);
    EXPECT_FALSE(RegisterCommand(&root, CString(L"PM:CHAN:FOO"), &foo));
}

TEST(FolderElement, FindAndAddChild)
{
    CFolderElement root(CString(L"Root"));
    EXPECT_EQ(root.Find(CString()), &root);
    EXPECT_EQ(root.Find(CString(L"X")), nullptr);
    root.AddChild(nullptr);
    EXPECT_TRUE(root.Children().empty());
    ProbeCommand a(L"A"), b(L"B");
    a.SetName(CString(L"X"));
    b.SetName(CString(L"X"));
    root.AddChild(&a);
    root.AddChild(&b);
    // Adding a child under a name already taken makes the later one the one that is found.
    EXPECT_EQ(root.Find(CString(L"X")), &b);
    EXPECT_EQ(root.Find(CString(L"x")), nullptr); // exact, case-sensitive names
}

// A tree of the whole registration list, one probe per class.
class KeywordTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::size_t n = 0;
        const CommandClassEntry* table = GetKeywordTable(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            probes.push_back(std::make_unique<ProbeCommand>(table[i].className));
            for (const wchar_t* form : table[i].forms)
            {
                if (form)
                {
                    // All forms of an entry share one probe, so any of its spellings leads to the
                    // same class name.
                    ASSERT_TRUE(RegisterCommand(&root, CString(form), probes.back().get()));
                }
            }
        }
        for (auto& c : current)
            c = &root;
    }

    // Class name reached by the keyword from a source, or "bad".
    CString Lookup(int source, const wchar_t* keyword)
    {
        // The lookup itself moves current[source], even for some keywords that fail. It is
        // expected to hand back the bad command, not null, when nothing is found.
        CCommand* c = FindInTree(&root, current[source], CString(keyword), &bad);
        if (c == &bad) return CString(L"bad");
        // The cast holds because this tree has no commands but probes.
        return static_cast<ProbeCommand*>(c)->className;
    }

    std::vector<std::unique_ptr<ProbeCommand>> probes; // outlive the tree
    ProbeCommand bad{L"bad"};
    // Declared after the probes and so destroyed before them: the cleanup casts every child,
    // probes included, and they must still exist then.
    TestRoot root;
    CFolderElement* current[4] = {};
};

TEST_F(KeywordTree, ListHas145ClassesUnder195DistinctForms)
{
    std::size_t n = 0;
    const CommandClassEntry* table = GetKeywordTable(n);
    std::set<std::wstring> classes, forms;
    int formCount = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        classes.insert(table[i].className);
        for (const wchar_t* f : table[i].forms)
            if (f)
            {
                forms.insert(f);
                ++formCount;
            }
    }
    // The set sizes equal the plain counts, which proves that no class name and no form occurs
    // twice.
    EXPECT_EQ(n, 145u);
    EXPECT_EQ(classes.size(), 145u);
    EXPECT_EQ(formCount, 195);
    EXPECT_EQ(forms.size(), 195u);
}

TEST_F(KeywordTree, EveryFormReachesItsClassFromAFreshSource)
{
    std::size_t n = 0;
    const CommandClassEntry* table = GetKeywordTable(n);
    for (std::size_t i = 0; i < n; ++i)
        for (const wchar_t* form : table[i].forms)
        {
            if (!form) continue;
            // The lookup before this one may have moved the folder, so the source is put back to
            // the root for each form.
            current[0] = &root;
            EXPECT_EQ(Lookup(0, form), CString(table[i].className)) << CString(form).ToUtf8();
        }
}

// ANLG and ANALOG are separate folders, so a command has to be registered in both to be found
// under either name.
TEST_F(KeywordTree, AnalogFoldersHaveTheSameChildren)
{
    EXPECT_EQ(Lookup(0, L"PM:ANLG:OUT"), CString(L"CAnalogOut"));
    EXPECT_EQ(Lookup(0, L"PM:ANALOG:OUT"), CString(L"CAnalogOut"));
    EXPECT_EQ(Lookup(0, L"PM:ANALOG:IMP"), CString(L"CAnalogImpedance"));
}

// The steps of one walk share the tree and its current folders, so their order matters. A keyword
// that finds nothing has "bad" as its reached class.
struct WalkStep
{
    int source;
    const wchar_t* keyword;
    const wchar_t* reached;
    const wchar_t* folderAfter; // current folder of that source afterwards
};

class KeywordWalk : public KeywordTree, public ::testing::WithParamInterface<std::vector<WalkStep>>
{
};

TEST_P(KeywordWalk, FollowsThePerSourceCurrentFolder)
{
    for (const WalkStep& s : GetParam())
    {
        EXPECT_EQ(Lookup(s.source, s.keyword), CString(s.reached)) << CString(s.keyword).ToUtf8();
        EXPECT_EQ(PathOf(current[s.source]), CString(s.folderAfter)) << CString(s.keyword).ToUtf8();
    }
}

// A leaf is looked for in the folder its path leads to and then in the root, not in the folders
// between: TYPE fails from PM:DET:TIME although PM:DET has it, while PM:ERR finds the root's ERR.
// The folder moves once all levels before the leaf resolve, even if the leaf fails: PM:NOSUCH
// moves to PM, but PM:NOSUCH:X moves nothing.
INSTANTIATE_TEST_SUITE_P(
    Walks, KeywordWalk,
    ::testing::Values(
        // a full path sets the folder; short names then resolve there, other sources stay at the
        // root
        std::vector<WalkStep>{{0, L"PM:DS:COUNT", L"CBufferCount", L"PM:DS"},
                              {0, L"SIZE", L"CBufferSize", L"PM:DS"},
                              {1, L"SIZE", L"bad", L""}},
        std::vector<WalkStep>{{0, L"PM:CHAN", L"CChannel", L"PM"},
                              {0, L"FILTER", L"CFilter", L"PM"},
                              {0, L"FILT", L"CFilter", L"PM"},
                              // root commands are found from any folder
                              {0, L"*IDN", L"CStarIDN", L"PM"},
                              {0, L"ERR", L"CErrors", L"PM"},
                              {0, L"PM:ERR", L"CErrors", L"PM"},
                              {0, L"PM:*IDN", L"CStarIDN", L"PM"}},
        // a folder name is no command and leaves the folder alone
        std::vector<WalkStep>{{2, L"PM", L"bad", L""}},
        // an empty leaf still moves the folder
        std::vector<WalkStep>{{2, L"PM:", L"bad", L"PM"}},
        std::vector<WalkStep>{{0, L"PM:NOSUCH", L"bad", L"PM"}},
        // a missing level or one that names a command changes nothing
        std::vector<WalkStep>{{0, L"PM:DS:C", L"CBufferCount", L"PM:DS"},
                              {0, L"PM:NOSUCH:X", L"bad", L"PM:DS"},
                              {0, L"PM:CHAN:FOO", L"bad", L"PM:DS"}},
        // empty levels stay where they are
        std::vector<WalkStep>{{3, L":PM:CHAN", L"CChannel", L"PM"},
                              {3, L"PM::CHAN", L"CChannel", L"PM"},
                              {3, L":*IDN", L"CStarIDN", L""}},
        std::vector<WalkStep>{{3, L"*IDN", L"CStarIDN", L""}, {3, L"", L"bad", L""}},
        // a short form works only where it is registered
        std::vector<WalkStep>{{1, L"PM:DET:TIME:CNST", L"CDetTimeConstant", L"PM:DET:TIME"},
                              {1, L"TYPE", L"bad", L"PM:DET:TIME"},
                              {1, L"PM:DET:TYPE", L"CDetType", L"PM:DET"},
                              {1, L"VF", L"AppVersion", L"PM:DET"}}));
} // namespace
