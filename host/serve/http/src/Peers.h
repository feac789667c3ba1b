// The connections a server keeps, by the group of addresses each counts against (an IPv4
// address, or an IPv6 /64, as a site is given a whole /64), bounded in all and in each group:
// one more gives up the oldest of its own group where that is full, else the oldest of the
// group with the most, so a flood from one address gives up its own. Thread-safe.
#pragma once

#include <boost/asio/ip/address.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace cs2host::serve::http {

// What a connection given up is told: to close, from any thread.
class Closable {
public:
    virtual ~Closable() = default;
    virtual void giveUp() = 0;
};

// The group of an address, as bytes: an IPv4 address (one written as IPv6 too), or a /64.
std::string groupOf(const boost::asio::ip::address& address);

class Peers {
public:
    using Id = std::uint64_t;

    Peers(std::size_t most, std::size_t mostPerGroup) : mMost(most), mMostPerGroup(mostPerGroup) {}

    // Counts connection in, giving one up where the bounds are passed; its id, for leave.
    Id join(const std::string& group, std::weak_ptr<Closable> connection);
    // Counts it out; one given up is out already.
    void leave(Id id);
    // Gives every connection up: the server stops.
    void giveUpAll();

private:
    struct Kept {
        std::string group;
        std::weak_ptr<Closable> connection;
    };
    // The one to give up for one more of group, in place; where none, end. Call under mMutex.
    std::map<Id, Kept>::iterator toGiveUp(const std::string& group);
    // Counts the one at place out and hands it back. Call under mMutex.
    std::weak_ptr<Closable> takeOut(std::map<Id, Kept>::iterator place);

    const std::size_t mMost;
    const std::size_t mMostPerGroup;
    std::mutex mMutex;
    std::map<Id, Kept> mKept;  // oldest first
    std::unordered_map<std::string, std::size_t> mCount;
    Id mLast = 0;
};

}  // namespace cs2host::serve::http
