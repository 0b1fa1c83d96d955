#pragma once

#include "core/bytes.h"
#include "platform/single_instance.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>

namespace platform {

// The folder for the running copy's socket: runtimeDir ($XDG_RUNTIME_DIR) when it is a folder of this user
// that nobody else may enter, else <tmpRoot>/fenwarde-<uid>, created with mode 0700 and used only when it
// is such a folder. Empty when neither is.
std::filesystem::path InstanceFolderFrom(const char* runtimeDir, const std::filesystem::path& tmpRoot);
std::filesystem::path InstanceFolder();

// On the wire a message is its three values, little-endian, 12 bytes; one message per connection. A message
// the running copy answers gets its answer back as UTF-8 text of at most kMaxInstanceAnswer bytes before the
// running copy closes the connection.
inline constexpr std::size_t kInstanceMessageSize = 12;
inline constexpr std::size_t kMaxInstanceAnswer = 16 * 1024;
std::array<std::uint8_t, kInstanceMessageSize> EncodeInstanceMessage(const InstanceMessage& message);
std::optional<InstanceMessage> DecodeInstanceMessage(core::Bytes bytes);

} // namespace platform
