#pragma once
// The board follows its board.json while it runs: a look at the file's change stamp a
// few times a second and, when it moved, what changed applied through the back doors
// (light, noise, temperature, heads, attenuator switches), together, between two
// interrupts. What a running board cannot change (the analog boards fitted, the FPGA
// version) is refused with a debug line naming the key while the rest applies; a file
// that does not parse changes nothing and says why.
#include "board/Acquisition.h"
#include "board/Board.h"

#include <condition_variable>
#include <optional>
#include <thread>

namespace board
{
class BoardWatch
{
public:
    static constexpr int kPollMs = 250;

    // builtFrom: the file's text the board was built from; without it, the file as it is
    // now. An edit made since the board was built applies at the first look.
    BoardWatch(Board& board, Acquisition& acquisition, std::string path,
               const std::optional<std::string>& builtFrom = std::nullopt);
    ~BoardWatch(); // stops the thread
    BoardWatch(const BoardWatch&) = delete;
    BoardWatch& operator=(const BoardWatch&) = delete;

    // One look: when the file's stamp moved, reads it and applies what changed; then
    // plugs a head that waits for the program to have seen its channel empty. True
    // when the file was read.
    bool Poll();
    // Polls every kPollMs (real time) on a thread of its own until Stop.
    void Start();
    void Stop();

    // A head that follows another only arrives once the program has looked at the
    // head-sense bits this many times since the first left (two housekeeping passes
    // over the channels fitted): so it sees the channel empty and reads the new head.
    unsigned LooksBeforePlug() const;

private:
    struct Stamp
    {
        bool exists = false;
        unsigned long long dev = 0, ino = 0, size = 0;
        long long mtime = 0, ctime = 0; // ns
        bool operator==(const Stamp&) const = default;
    };
    // What the file asks for.
    struct Bench
    {
        BoardConfig config;
        Acquisition::Inputs inputs;
        std::array<std::optional<std::vector<std::uint8_t>>, 2> heads; // EEPROM images
    };
    struct Waiting
    {
        bool plug = false;                      // the file's head is still to be plugged
        std::optional<std::uint64_t> pulledAt; // status reads when the last head left
    };

    static Stamp StampOf(const std::string& path);
    Bench Parse(const std::string& text) const; // throws ConfigError
    Bench Read() const;                         // the same, of the file
    // What changed; what a running board cannot change goes to refused.
    void Apply(const Bench& next, std::vector<std::string>& done,
               std::vector<std::string>& refused);
    void PlugWaiting(std::vector<std::string>& done);

    Board& m_board;
    Acquisition& m_acquisition;
    const std::string m_path;
    std::mutex m_lock; // one look at a time
    Stamp m_stamp;
    Bench m_bench;
    std::array<Waiting, 2> m_waiting;

    std::mutex m_stopLock;
    std::condition_variable m_stopCv;
    bool m_stop = false;
    std::thread m_thread;
};
} // namespace board
