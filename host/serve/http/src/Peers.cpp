#include "host/serve/http/src/Peers.h"

#include <algorithm>
#include <vector>

namespace cs2host::serve::http {

namespace {

constexpr std::size_t kNetworkBytes = 8;  // an IPv6 /64
constexpr char kIpv6Mark = '6';

template <class Bytes>
std::string bytesOf(const Bytes& bytes, std::size_t count) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), count);
}

}  // namespace

std::string groupOf(const boost::asio::ip::address& address) {
    namespace ip = boost::asio::ip;
    if (address.is_v4()) return bytesOf(address.to_v4().to_bytes(), 4);
    const ip::address_v6 v6 = address.to_v6();
    if (v6.is_v4_mapped()) return bytesOf(ip::make_address_v4(ip::v4_mapped, v6).to_bytes(), 4);
    return bytesOf(v6.to_bytes(), kNetworkBytes) + kIpv6Mark;
}

std::map<Peers::Id, Peers::Kept>::iterator Peers::toGiveUp(const std::string& group) {
    std::string from = group;
    if (mCount[group] <= mMostPerGroup) {
        if (mKept.size() <= mMost) return mKept.end();
        from = std::max_element(mCount.begin(), mCount.end(), [](const auto& one, const auto& other) {
                   return one.second < other.second;
               })->first;
    }
    return std::find_if(mKept.begin(), mKept.end(), [&](const auto& kept) { return kept.second.group == from; });
}

std::weak_ptr<Closable> Peers::takeOut(std::map<Id, Kept>::iterator place) {
    std::weak_ptr<Closable> connection = std::move(place->second.connection);
    const auto count = mCount.find(place->second.group);
    if (--count->second == 0) mCount.erase(count);
    mKept.erase(place);
    return connection;
}

Peers::Id Peers::join(const std::string& group, std::weak_ptr<Closable> connection) {
    std::weak_ptr<Closable> givenUp;
    Id id = 0;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        id = ++mLast;
        mKept.emplace(id, Kept{group, std::move(connection)});
        ++mCount[group];
        if (const auto place = toGiveUp(group); place != mKept.end()) givenUp = takeOut(place);
    }
    if (const auto closing = givenUp.lock()) closing->giveUp();
    return id;
}

void Peers::leave(Id id) {
    const std::lock_guard<std::mutex> lock(mMutex);
    if (const auto place = mKept.find(id); place != mKept.end()) takeOut(place);
}

void Peers::giveUpAll() {
    std::vector<std::weak_ptr<Closable>> all;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        while (!mKept.empty()) all.push_back(takeOut(mKept.begin()));
    }
    for (const auto& connection : all)
        if (const auto closing = connection.lock()) closing->giveUp();
}

}  // namespace cs2host::serve::http
