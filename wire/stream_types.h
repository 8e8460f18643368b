// The type codes of the stream packets a modem sends: one list, read by the library's
// decoders, the program's stream processing and outputs, and the device simulator, so that
// a packet type is named and numbered in one place. What each packet holds is told by the
// library's record of it (tessaro.h).
#pragma once

#include <array>
#include <cstdint>

namespace tessaro::protocol {

namespace stream_type {
constexpr uint16_t kRovikCoordinates = 0x0001;         // mobile beacon, 16-bit centimetres
constexpr uint16_t kRovikCoordinates32 = 0x0011;       // mobile beacon, 32-bit millimetres
constexpr uint16_t kRovikCoordinatesRealtime = 0x0081; // the same with the real-time stamp
constexpr uint16_t kBeaconsCoordinates = 0x0002;       // stationary beacons, 16-bit centimetres
constexpr uint16_t kBeaconsCoordinates32 = 0x0012;     // stationary beacons, 32-bit millimetres
constexpr uint16_t kRawImu = 0x0003;
constexpr uint16_t kRawImuRealtime = 0x0083;
constexpr uint16_t kRawDistances = 0x0004;
constexpr uint16_t kRawDistancesRealtime = 0x0084;
constexpr uint16_t kRawDistancesCandidates = 0x0094;
constexpr uint16_t kFusionNiaDebug = 0x0099;
constexpr uint16_t kFusionIaDebug = 0x009A;
constexpr uint16_t kFusionHighRate = 0x009B;
constexpr uint16_t kProcessedImu = 0x0005;
constexpr uint16_t kProcessedImuRealtime = 0x0085;
constexpr uint16_t kTelemetry = 0x0006;
constexpr uint16_t kQuality = 0x0007;
constexpr uint16_t kRhrTelemetry = 0x0020;
constexpr uint16_t kRadioSniffer = 0x3001;
constexpr uint16_t kOscilloscope1 = 0x4001;            // one channel
constexpr uint16_t kOscilloscope2 = 0x4002;            // two channels
constexpr uint16_t kTimingsTrIa = 0x1002;
constexpr uint16_t kTimingsV2 = 0x1102;
constexpr uint16_t kKubrelTelemetry = 0x1114;
constexpr uint16_t kRadio4Modem = 0x1115;              // radio packets the modem relays
constexpr uint16_t kRhuTelemetry = 0x1116;
constexpr uint16_t kRovikLog1 = 0x1200;
constexpr uint16_t kRovikLog2 = 0x1201;
constexpr uint16_t kRovikLog3 = 0x1202;
}  // namespace stream_type

// Every type code the library decodes.
inline constexpr std::array<uint16_t, 29> kStreamTypeCodes = {
    stream_type::kRovikCoordinates,     stream_type::kRovikCoordinates32,    stream_type::kRovikCoordinatesRealtime,
    stream_type::kBeaconsCoordinates,   stream_type::kBeaconsCoordinates32,  stream_type::kRawImu,
    stream_type::kRawImuRealtime,       stream_type::kRawDistances,          stream_type::kRawDistancesRealtime,
    stream_type::kRawDistancesCandidates, stream_type::kFusionNiaDebug,      stream_type::kFusionIaDebug,
    stream_type::kFusionHighRate,       stream_type::kProcessedImu,          stream_type::kProcessedImuRealtime,
    stream_type::kTelemetry,            stream_type::kQuality,               stream_type::kRhrTelemetry,
    stream_type::kRadioSniffer,         stream_type::kOscilloscope1,         stream_type::kOscilloscope2,
    stream_type::kTimingsTrIa,          stream_type::kTimingsV2,             stream_type::kKubrelTelemetry,
    stream_type::kRadio4Modem,          stream_type::kRhuTelemetry,          stream_type::kRovikLog1,
    stream_type::kRovikLog2,            stream_type::kRovikLog3};

}  // namespace tessaro::protocol
