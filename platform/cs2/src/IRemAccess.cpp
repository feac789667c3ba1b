#include "cs2/IRemAccess.h"

#include <mutex>
#include <utility>

#include "calls/src/Recording.h"
#include "cs2/Cs2Control.h"

namespace kez::ctlrsvc::cs2 {

namespace {

struct Published {
    std::mutex mutex;
    std::shared_ptr<IRemAccess> instance;
};

// Never destroyed: an instance still published at exit may belong to a plug-in that is
// already unloaded, and its deleter must then not run.
Published& published() {
    static Published* state = new Published;
    return *state;
}

}  // namespace

void IRemAccess::setInstance(std::shared_ptr<IRemAccess> instance) {
    if (calls::active()) calls::record("cs2.setInstance", "use_count=" + std::to_string(instance.use_count()));
    Published& p = published();
    std::shared_ptr<IRemAccess> previous;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        previous = std::exchange(p.instance, std::move(instance));
    }
}

void IRemAccess::resetInstance() {
    if (calls::active()) calls::record("cs2.resetInstance");
    Published& p = published();
    std::shared_ptr<IRemAccess> previous;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        previous = std::move(p.instance);
    }
}

std::shared_ptr<IRemAccess> publishedInstance() {
    Published& p = published();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.instance;
}

}  // namespace kez::ctlrsvc::cs2
