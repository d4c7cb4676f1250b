#include "pages/settings/setting_cubit.h"

#include "utils/clock.h"

namespace orvato {

Clock &SettingCubit::clock() const { return service<Clock>(); }

} // namespace orvato
