#include "mouse/model.h"

#include <algorithm>

namespace mouse {

bool DpiValues::takes(uint32_t dpi) const
{
    if (!list.empty())
        return std::binary_search(list.begin(), list.end(), dpi);
    if (dpi < min || dpi > max)
        return false;
    return step == 0 || (dpi - min) % step == 0;
}

int Profile::enabledStages() const
{
    int count = 0;
    for (size_t i = 0; i < stages.size(); ++i)
        if (stages[i].enabled)
            count = int(i) + 1;
    return std::max(count, stages.empty() ? 0 : 1);
}

int Device::activeProfile() const
{
    for (size_t i = 0; i < profiles.size(); ++i)
        if (profiles[i].active)
            return int(i);
    return 0;
}

}  // namespace mouse
