/*
 * Keeps a running board in step with its configuration file. Poll compares the file's stamp with
 * the last one seen; on a change it parses the whole text into a Bench, and Apply carries over the
 * differences from m_bench, the state last applied. Replacing a head can span several polls: Apply
 * pulls the old one and PlugWaiting fits the new one later. Start runs Poll on a thread of its own
 * until Stop.
 */
#include "board/BoardWatch.h"

#include "board/HeadConfig.h"
#include "platform/kernel/Debug.h"
#include "platform/text/CString.h"

#include <sys/stat.h>
#include <unistd.h>

namespace board
{
namespace
{
const char* const kChannel[2] = {"channel A", "channel B"};

void Say(const std::string& path, const std::string& what)
{
    platform::debug::Line(Utf8ToWide(path + ": " + what));
}
} // namespace

BoardWatch::BoardWatch(Board& board, Acquisition& acquisition, std::string path,
                       const std::optional<std::string>& builtFrom)
    : m_board(board), m_acquisition(acquisition), m_path(std::move(path))
{
    // Taken before the text is read, so an edit between the two shows up as a different stamp at
    // the next look.
    m_stamp = StampOf(m_path);
    std::optional<std::string> now;
    try
    {
        now = ReadBoardConfigFile(m_path);
    }
    catch (const std::exception&)
    {
    }
    try
    {
        if (const auto& from = builtFrom ? builtFrom : now) m_bench = Parse(*from);
    }
    catch (const std::exception&)
    {
        // Not the file the board was built from: the next good file applies whole.
    }
    // Changed (or unreadable) since the board was built: the first look reads it.
    if (!now || (builtFrom && *now != *builtFrom)) m_stamp = Stamp{};
    m_bench.config.analogBoards = m_board.Config().analogBoards;
    m_bench.config.fpgaVersion = m_board.Config().fpgaVersion;
}

BoardWatch::~BoardWatch()
{
    Stop();
}

// The inode and change time tell a file renamed into place from the old one even when size and
// modification time match. A missing file gives a default Stamp.
BoardWatch::Stamp BoardWatch::StampOf(const std::string& path)
{
    struct stat st{};
    Stamp s;
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = static_cast<unsigned long long>(st.st_size);
    s.mtime = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    s.ctime = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    return s;
}

BoardWatch::Bench BoardWatch::Read() const
{
    return Parse(ReadBoardConfigFile(m_path));
}

// Builds and checks the complete bench, head images included, without touching the board, so a
// throw from here leaves everything as it was.
BoardWatch::Bench BoardWatch::Parse(const std::string& text) const
{
    Bench b;
    b.config = ParseBoardConfig(text);
    b.inputs = Acquisition::ParseInputs(text);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& head = b.config.channels[ch].head;
        if (!head || !m_board.Analog(ch)) continue; // a head without its board is not fitted
        try
        {
            b.heads[ch] = BuildHeadImage(HeadFromJson(*head));
        }
        catch (const std::exception& e)
        {
            throw ConfigError("channels[" + std::to_string(ch) + "]." + e.what());
        }
    }
    return b;
}

unsigned BoardWatch::LooksBeforePlug() const
{
    return 2u * static_cast<unsigned>(m_board.Config().analogBoards);
}

bool BoardWatch::Poll()
{
    std::lock_guard lock(m_lock);
    std::vector<std::string> done, refused;
    const Stamp stamp = StampOf(m_path);
    const bool changed = !(stamp == m_stamp);
    if (changed)
    {
        // Stored before the read, so a bad file is reported once and tried again only after
        // another change.
        m_stamp = stamp;
        try
        {
            const Bench next = Read();
            // Parsing is done by now; the page fills are held off just for the changes themselves.
            auto hold = m_board.HoldInterrupts();
            Apply(next, done, refused);
        }
        catch (const std::exception& e)
        {
            Say(m_path, std::string("not applied, the bench stays as it was: ") + e.what());
        }
    }
    else if (m_waiting[0].plug || m_waiting[1].plug)
    {
        auto hold = m_board.HoldInterrupts();
        PlugWaiting(done);
    }
    // Said once the interrupts run again.
    for (const std::string& why : refused)
        Say(m_path, why);
    if (!done.empty())
    {
        std::string line = "applied";
        for (std::size_t i = 0; i < done.size(); ++i)
            line += (i ? ", " : ": ") + done[i];
        Say(m_path, line);
    }
    return changed;
}

// Settings are compared with the last applied bench, not the live board, so one changed by other
// means stays until the file changes it. Refused keys do not stop the rest.
void BoardWatch::Apply(const Bench& next, std::vector<std::string>& done,
                       std::vector<std::string>& refused)
{
    const BoardConfig& fitted = m_board.Config();
    if (next.config.analogBoards != fitted.analogBoards)
        refused.push_back("\"analogBoards\" cannot change while the board runs; it stays " +
                          std::to_string(fitted.analogBoards));
    if (next.config.fpgaVersion != fitted.fpgaVersion)
        refused.push_back("\"fpgaVersion\" cannot change while the board runs; it stays " +
                          std::to_string(fitted.fpgaVersion));
    for (int ch = 0; ch < 2; ++ch)
    {
        const std::string name = kChannel[ch];
        const ChannelConfig& was = m_bench.config.channels[ch];
        const ChannelConfig& now = next.config.channels[ch];
        if (!(now.light == was.light))
        {
            m_board.SetLight(ch, now.light);
            done.push_back(name + " light");
        }
        if (next.inputs.noise[ch] != m_bench.inputs.noise[ch])
        {
            m_acquisition.SetNoise(ch, next.inputs.noise[ch]);
            done.push_back(name + " noise");
        }
        if (next.inputs.temperature[ch] != m_bench.inputs.temperature[ch])
        {
            m_acquisition.SetHeadTemperature(ch, next.inputs.temperature[ch]);
            done.push_back(name + " temperature");
        }
        if (!m_board.Analog(ch)) continue;
        if (now.attenuator != was.attenuator)
        {
            m_board.SetAttenuator(ch, now.attenuator);
            done.push_back(name + " attenuator " + (now.attenuator ? "in" : "out"));
        }
        if (next.heads[ch] != m_bench.heads[ch])
        {
            // Asks the board, not m_bench: a head pulled by an earlier change may still be waiting
            // for its successor, and then the first pull's count stays valid.
            if (m_board.HeadPlugged(ch))
            {
                m_board.UnplugHead(ch);
                m_waiting[ch].pulledAt = m_board.GetFpga().StatusReads();
                done.push_back(name + " head pulled");
            }
            // False when the new text has no head, which also cancels a plug still waiting.
            m_waiting[ch].plug = next.heads[ch].has_value();
        }
    }
    // Must precede PlugWaiting, which takes the images from m_bench.
    m_bench = next;
    m_bench.config.analogBoards = fitted.analogBoards;
    m_bench.config.fpgaVersion = fitted.fpgaVersion;
    PlugWaiting(done);
}

void BoardWatch::PlugWaiting(std::vector<std::string>& done)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        Waiting& w = m_waiting[ch];
        if (!w.plug || !m_bench.heads[ch]) continue;
        // Pulled at count 100 with two analog boards, the new head goes in once the count reaches
        // 104; plugging at once could hide the gap from the program. A head that replaced nothing
        // has no pulledAt and goes straight in.
        if (w.pulledAt && m_board.GetFpga().StatusReads() - *w.pulledAt < LooksBeforePlug())
            continue;
        m_board.PlugHead(ch, *m_bench.heads[ch]);
        w = Waiting{};
        done.push_back(std::string(kChannel[ch]) + " head plugged");
    }
}

void BoardWatch::Start()
{
    if (m_thread.joinable()) return;
    {
        std::lock_guard lock(m_stopLock);
        m_stop = false;
    }
    m_thread = std::thread(
        [this]
        {
            std::unique_lock lock(m_stopLock);
            // A timeout returns false and leads to a poll, so the first one comes kPollMs after
            // Start; a set m_stop ends the loop.
            while (!m_stopCv.wait_for(lock, std::chrono::milliseconds(kPollMs),
                                      [this] { return m_stop; }))
            {
                // Released during the poll so that Stop can set its flag meanwhile; its join then
                // waits for that poll to finish.
                lock.unlock();
                Poll();
                lock.lock();
            }
        });
}

void BoardWatch::Stop()
{
    {
        // Without the lock the flag could change between the thread's test and its sleep, and the
        // notification would be missed.
        std::lock_guard lock(m_stopLock);
        m_stop = true;
    }
    m_stopCv.notify_all();
    if (m_thread.joinable()) m_thread.join();
}
} // namespace board
