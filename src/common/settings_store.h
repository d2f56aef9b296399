#pragma once
// Persistent per-port and per-user settings under key paths such as "SerialPorts/COM3",
// each key holding named values. One interface, so the Windows build may use the registry
// while here a settings file stands in for it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kt::common {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // An empty name is the key's default value.
    virtual std::optional<std::vector<std::uint8_t>> ReadBinary(const std::string& key,
                                                                const std::string& name) const = 0;
    virtual std::optional<std::uint32_t> ReadNumber(const std::string& key,
                                                    const std::string& name) const = 0;
    virtual std::optional<std::string> ReadString(const std::string& key,
                                                  const std::string& name) const = 0;

    // Each write is made durable before it returns; false with `error` when it could not be.
    virtual bool WriteBinary(const std::string& key, const std::string& name,
                             const std::vector<std::uint8_t>& value, std::string& error) = 0;
    virtual bool WriteNumber(const std::string& key, const std::string& name, std::uint32_t value,
                             std::string& error) = 0;
    virtual bool WriteString(const std::string& key, const std::string& name,
                             const std::string& value, std::string& error) = 0;
};

// The settings file: one section per key, binary values as hexadecimal text.
class IniSettingsStore : public SettingsStore {
public:
    explicit IniSettingsStore(std::string path);

    std::optional<std::vector<std::uint8_t>> ReadBinary(const std::string& key,
                                                        const std::string& name) const override;
    std::optional<std::uint32_t> ReadNumber(const std::string& key,
                                            const std::string& name) const override;
    std::optional<std::string> ReadString(const std::string& key,
                                          const std::string& name) const override;
    bool WriteBinary(const std::string& key, const std::string& name,
                     const std::vector<std::uint8_t>& value, std::string& error) override;
    bool WriteNumber(const std::string& key, const std::string& name, std::uint32_t value,
                     std::string& error) override;
    bool WriteString(const std::string& key, const std::string& name, const std::string& value,
                     std::string& error) override;

    const std::string& path() const { return path_; }

private:
    std::optional<std::string> read(const std::string& key, const std::string& name) const;
    bool write(const std::string& key, const std::string& name, const std::string& value,
               std::string& error);

    std::string path_;
};

} // namespace kt::common
