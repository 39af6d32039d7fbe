#pragma once
// One mouse: the device object with everything below it, read from the
// daemon a level at a time (one batch per level), kept in step with the
// signals of any of its objects, and a write carried out as one batch: the
// planned calls, one commit, the read-back, each value read back applied to
// the model.

#include "ratbag/ratbag_bus.h"
#include "ratbag/ratbag_model.h"
#include "ratbag/write_plan.h"

namespace hxratbag {
namespace device_unit {

// False when the device or any of its objects cannot be read.
bool read(GDBusConnection* connection, const std::string& path, Device* device);

// A property of one of the device's objects changed (a signal, a read-back):
// true when the model changed with it.
bool follow(Device& device, const std::string& path, const char* interface, const char* property,
            GVariant* value);
// PropertiesChanged's a{sv}, member by member.
bool followAll(Device& device, const std::string& path, const char* interface, GVariant* changed);
// What a planned call will leave, put into the model before it is sent, so
// the daemon's signals of the client's own write match the model and are
// not taken for another program's change. The read-back corrects it.
void expect(Device& device, const PlannedCall& call);
// Whether the path is one of the device's objects.
bool owns(const Device& device, const std::string& path);

struct Outcome
{
    bool sent = true;    // every call was answered without an error
    bool taken = true;   // and everything read back is what was asked for
    std::string failed;  // the first call that failed, with the daemon's message
};
// Sends the plan (with one Commit of the device when it asks for one) and
// reads back; the caller applies the read-back values with `keep`, under
// its lock.
struct ReadBackValue
{
    std::string path;
    const char* interface;
    std::string property;
    GVariant* value;  // owned
};
Outcome carryOut(GDBusConnection* connection, const WritePlan& plan, const std::string& devicePath,
                 std::vector<ReadBackValue>* readBack);
void release(std::vector<ReadBackValue>& readBack);

}  // namespace device_unit
}  // namespace hxratbag
