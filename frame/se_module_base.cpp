/*
 * Connects one module instance to the host through the function pointers in its block. The static
 * entries turn a block or module pointer back into the instance; from there requests go through
 * dispatch and events through handleEvent to virtual operations that a module overrides. open asks
 * the host for its pin count and matches those pins with the declared ones, and status events then
 * find their record by host index. The process function starts as one that does nothing and is
 * replaced through setProcessFunction. ModOpClose ends the instance, block included.
 */
#include "se_module_base.h"

#include <cstring>
#include <new>

namespace {

// One answer per loaded library, shared by all its instances.
ProcessRecordAnswer processRecordAnswer;

// A table whose byte size does not fit 32 bits is refused on every target, so
// that the wide builds behave like the interface's own.
constexpr uint64_t maxPinTableBytes = 0xFFFFFFFFu;

}  // namespace

SEModule_base::SEModule_base(HostCallback callback, void* hostData) noexcept
    : hostCallback_(callback), sampleRate_(44100.0f), blockSize_(1024) {
    std::memset(&block_, 0, sizeof block_);
    // The block copies its process entry from this record below, so the record has to be filled
    // first.
    processRecord_ = ProcessRecord{&doNothingProcess, {0, 0, 0}};
    block_.magic = SEHostBlockMagic;
    block_.version = SEHostBlockVersion;
    block_.hostData = hostData;
    block_.module = this;
    block_.dispatcherEntry = &dispatcherEntry;
    block_.processEntry = processRecord_.function;
    block_.eventEntry = &eventEntry;
}

SEModule_base::~SEModule_base() { releasePinTable(); }

void SEModule_base::pinStatusChanged(SEPin*) {}

void SEModule_base::handleEvent(SEHostEvent* event) {
    switch (event->type) {
    case EventPinStatus:
        deliverPinStatus(event->pinOrOperation, event->value);
        break;
    case EventMidi:
        midiIn(event->firstWord, event->value, event->extraWord);
        break;
    case EventCall:
        if (event->pinOrOperation != 0) {
            reinterpret_cast<EventOperation>(event->pinOrOperation)(this);
        }
        break;
    default:
        break;
    }
}

void SEModule_base::deliverPinStatus(SEPointerSized hostIndex, int32_t status) {
    // The whole pointer-sized index is compared before it selects a record; with no table
    // pinCount_ is 0 and every index is refused.
    if (hostIndex < 0 || hostIndex >= pinCount_) {
        return;
    }
    SEPin& record = pinTable_[hostIndex];
    if (record.owner == nullptr) {
        return;
    }
    record.status = status;
    record.owner->pinStatusChanged(&record);
    if (status == PinStatusUpdated) {
        record.status = 0;
    }
}

SEPointerSized SEModule_base::dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                                       float floatValue) {
    switch (opcode) {
    case ModOpOpen:
        open();
        return 0;
    case ModOpClose:
        close();
        // close runs while the derived object is still whole. The block is a member and goes with
        // it, so the answer is a constant and nothing may touch the instance afterwards.
        delete this;
        return 1;
    case ModOpSetSampleRate:
        setSampleRate(floatValue);
        return 0;
    case ModOpSetBlockSize:
        setBlockSize(value);
        return 0;
    case ModOpGetPinInfo:
        if (pointer == nullptr) {
            return 0;
        }
        return describePin(index, static_cast<SEPinInfo*>(pointer)) ? 1 : 0;
    case ModOpNotify:
        notify();
        if (index > 0) {
            notifyValue(index);
        }
        return 0;
    case ModOpPassThrough:
        passThrough(value, index, pointer);
        return 0;
    case ModOpGetProcessRecord:
        // The answer is overwritten by the next such request to any instance, but the record it
        // points to is the instance's own and shows later changes of the process function.
        processRecordAnswer = ProcessRecordAnswer{1, 16, &processRecord_, 0};
        return reinterpret_cast<SEPointerSized>(&processRecordAnswer);
    default:
        return 0;
    }
}

void SEModule_base::open() {
    // A second open starts from an empty table, and the early returns below leave it empty.
    releasePinTable();
    const int32_t count = static_cast<int32_t>(hostCall(HostOpGetPinCount, 0, 0, nullptr, 0.0f));
    if (count > 0) {
        if (static_cast<uint64_t>(count) * sizeof(SEPin) > maxPinTableBytes) {
            return;
        }
        pinTable_ = new (std::nothrow) SEPin[static_cast<size_t>(count)];
        if (pinTable_ == nullptr) {
            return;
        }
        pinCount_ = count;
    }

    SEPinInfo info{};
    int32_t declarationIndex = 0;
    bool described = describePin(declarationIndex, &info);
    int32_t setUp = 0;
    // Skipped declarations take no host index: if declaration 1 of 0 to 3 is skipped, host pins 0,
    // 1 and 2 get declarations 0, 2 and 3.
    while (described && setUp < count) {
        if (!isSkippedPin(info)) {
            setUpPin(pinTable_[setUp], setUp, info.datatype, info.variable);
            ++setUp;
        }
        // describePin writes only the fields a pin has, so leftovers of the previous pin must be
        // cleared.
        info = SEPinInfo{};
        ++declarationIndex;
        described = describePin(declarationIndex, &info);
    }

    // The last pin asked for decides whether the remaining host pins are
    // further copies of it.
    info = SEPinInfo{};
    describePin(declarationIndex - 1, &info);
    if (!isSkippedPin(info) && (info.flags & PinFlagAutoDuplicate) != 0) {
        for (; setUp < count; ++setUp) {
            // Copies get no module variable, so each keeps its value in its own cell instead of
            // overwriting the first pin's.
            setUpPin(pinTable_[setUp], setUp, info.datatype, nullptr);
        }
    }
}

// The variable may point into the record's own cell, so a record must not move once set up; open
// allocates the table at its full size beforehand.
void SEModule_base::setUpPin(SEPin& record, int32_t hostIndex, int32_t datatype, void* variable) {
    record.owner = this;
    record.index = hostIndex;
    record.datatype = datatype;
    record.status = 0;
    record.cell = SEPin::StorageCell{};
    record.variable = variable;
    if (variable != nullptr) {
        return;
    }
    switch (datatype) {
    case PinTypeEnum:
        record.cell.enumValue = 0;
        record.variable = &record.cell.enumValue;
        break;
    case PinTypeBool:
        record.cell.boolValue = 0;
        record.variable = &record.cell.boolValue;
        break;
    case PinTypeAudio:
        record.cell.audioBuffer =
            reinterpret_cast<float*>(hostCall(HostOpGetPinBuffer, hostIndex, 0, nullptr, 0.0f));
        record.variable = &record.cell.audioBuffer;
        break;
    case PinTypeFloat:
        record.cell.floatValue = 0.0f;
        record.variable = &record.cell.floatValue;
        break;
    case PinTypeInt:
        record.cell.intValue = 0;
        record.variable = &record.cell.intValue;
        break;
    default:
        break;
    }
}

void SEModule_base::releasePinTable() noexcept {
    delete[] pinTable_;
    pinTable_ = nullptr;
    pinCount_ = 0;
}

void SEModule_base::close() {}
void SEModule_base::reservedHook(int32_t, int32_t) {}
void SEModule_base::setSampleRate(float rate) { sampleRate_ = rate; }
void SEModule_base::setBlockSize(int32_t size) { blockSize_ = size; }
float SEModule_base::sampleRate() { return sampleRate_; }
int32_t SEModule_base::blockSize() { return blockSize_; }
bool SEModule_base::describePin(int32_t, SEPinInfo*) { return false; }
bool SEModule_base::reservedQueryA(int32_t) { return false; }
bool SEModule_base::reservedQueryB(int32_t) { return false; }
void SEModule_base::notify() {}
void SEModule_base::notifyValue(int32_t) {}
void SEModule_base::midiIn(int32_t, MidiMessageWord, uint16_t) {}
void SEModule_base::passThrough(int32_t, int32_t, void*) {}

void SEModule_base::setProcessFunction(const ProcessRecord& record) noexcept {
    const bool sameFunction = record.function == processRecord_.function;
    const bool sameWords = record.words[0] == processRecord_.words[0] &&
                           record.words[1] == processRecord_.words[1] &&
                           record.words[2] == processRecord_.words[2];
    // Two null functions count as equal whatever their words hold; otherwise a change in the words
    // alone is also reported.
    if (sameFunction && (record.function == nullptr || sameWords)) {
        return;
    }
    // Both copies are updated before the callback, so a host that reads them during the notice
    // finds the new function.
    processRecord_ = record;
    block_.processEntry = record.function;
    if (hostCallback_ != nullptr) {
        hostCallback_(&block_, HostOpProcessFunctionChanged, 0, 0, nullptr, 0.0f);
    }
}

// Being noexcept, this entry lets no exception reach the host: one thrown by an operation ends the
// program.
SEPointerSized SE_CALL SEModule_base::dispatcherEntry(SEHostBlock* block, int32_t opcode,
                                                      int32_t index, int32_t value, void* pointer,
                                                      float floatValue) noexcept {
    if (block == nullptr || block->module == nullptr) {
        return 0;
    }
    return static_cast<SEModule_base*>(block->module)->dispatch(opcode, index, value, pointer,
                                                                floatValue);
}

void SE_CALL SEModule_base::eventEntry(void* module, SEHostEvent* event) noexcept {
    if (module == nullptr || event == nullptr) {
        return;
    }
    static_cast<SEModule_base*>(module)->handleEvent(event);
}

void SE_CALL SEModule_base::doNothingProcess(void*, int32_t) noexcept {}
