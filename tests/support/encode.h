// Runs a style's encoder from the registry on a fresh state, as the build does.
#pragma once

#include "core/state.h"
#include "platform/host.h"
#include "support/recording_notifier.h"
#include "symbologies/styles.h"

#include <string>

namespace quorvel::testing {

// BarCodeOutput starts as "previous", what an earlier build left: rejections must keep it.
template <typename Setup>
ControlState EncodeStyle(std::int32_t style, std::u16string input, platform::PropertyNotifier& host,
                         Setup&& setup) {
  ControlState state;
  state.BarCodeStyle = style;
  state.BarCodeInput = std::move(input);
  state.BarCodeOutput = u"previous";
  setup(state);
  FindStyle(style)->encoder(state, host);
  return state;
}

template <typename Setup> ControlState EncodeStyle(std::int32_t style, std::u16string input, Setup&& setup) {
  RecordingNotifier host;
  return EncodeStyle(style, std::move(input), host, std::forward<Setup>(setup));
}

} // namespace quorvel::testing
