/*
 * Stands in for a speech engine by logging the requests and tracking its state, with nothing
 * spoken aloud.
 */
#include "platform/services/Speech.h"

namespace zy {

std::shared_ptr<Speech> Speech::makeDefault() { return std::make_shared<RecordingSpeech>(); }

Speech::~Speech() = default;

void RecordingSpeech::init(const std::string& l) {
    calls.push_back("init " + l);
    locale = l;
    queued.clear();
    initialised = true;
    shutDown = false;
}

void RecordingSpeech::stop() {
    calls.push_back("stop");
    queued.clear();
}

void RecordingSpeech::queue(const std::string& text) {
    calls.push_back("queue " + text);
    queued.push_back(text);
    // Unlike queued, this list is not cleared by stop, init or shutdown, so it keeps texts that
    // were dropped.
    spoken.push_back(text);
}

void RecordingSpeech::shutdown() {
    calls.push_back("shutdown");
    queued.clear();
    initialised = false;
    shutDown = true;
}

}  // namespace zy
