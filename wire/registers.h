// The device registers, by name: the one table of register numbers that the library's
// requests and tables use. Where a family spans a range, the name is its first register
// and the comment says how the others follow. The device simulator keeps its own
// reading of the registers, so that a wrong number here shows as a failed exchange.
#pragma once

#include <cstdint>

namespace tessaro::protocol {

// ---- State and identity ----------------------------------------------------------------
constexpr uint16_t kRegState = 0x0001;
constexpr uint16_t kRegStateExt = 0x0002;          // byte 5 numbers the page
constexpr uint16_t kRegBeaconTelemetry = 0x0003;
constexpr uint16_t kRegUserPayload = 0x0004;       // the queue of user payloads
constexpr uint16_t kRegInterfacesTest = 0x4320;
constexpr uint16_t kRegBootloaderBase = 0xFD00;    // + selector
constexpr uint16_t kRegShortVersion = 0xFE00;
constexpr uint16_t kRegVersion = 0xFE01;
constexpr uint16_t kRegVersionPrefix = 0xFE02;

// ---- Radio -----------------------------------------------------------------------------
constexpr uint16_t kRegRadioItems = 0x0101;
constexpr uint16_t kRegRadioBlock = 0x0102;
constexpr uint16_t kRegChipAddress = 0x1200;
constexpr uint16_t kRegRadioScan = 0x500A;

// ---- Infrared and ultrasound -----------------------------------------------------------
constexpr uint16_t kRegIrState = 0x0201;
constexpr uint16_t kRegIrParameters = 0x0202;
constexpr uint16_t kRegUltrasoundSettings = 0x0301;
constexpr uint16_t kRegUltrasoundResults = 0x0302;
constexpr uint16_t kRegUltrasoundSelfcal = 0x1203;
// Signal dumps: the page number sits in bits 4 to 7, the start of a capture is page 0xF.
constexpr uint16_t kRegReceiverBase = 0x0300;      // + receiver slot + 5
constexpr uint16_t kRegReceiveBase = 0x0303;
constexpr uint16_t kRegInfoBase = 0x0304;
constexpr uint16_t kRegRegisterDumpBase = 0x0400;  // + receiver
constexpr uint16_t kRegSelfReceiveBase = 0x2300;   // + receiver slot + 5
constexpr uint16_t kRegAutoGain = 0x2400;
constexpr uint16_t kRegListenerBase = 0x2505;
constexpr uint16_t kRegTxDump = 0x0320;
constexpr uint16_t kRegOscilloscope = 0x4310;

// ---- Inertial unit ---------------------------------------------------------------------
constexpr uint16_t kRegCompassCalibration = 0x0501;
constexpr uint16_t kRegCompassRotation = 0x0502;
constexpr uint16_t kRegCompassCorrection = 0x0503;
constexpr uint16_t kRegGyroCalibration = 0x0510;
constexpr uint16_t kRegFilter = 0x0610;
constexpr uint16_t kRegDebug = 0x0801;
constexpr uint16_t kRegGyroscope = 0x0806;
constexpr uint16_t kRegImuMain = 0x1320;
constexpr uint16_t kRegImuViaModem = 0x1321;
constexpr uint16_t kRegImuSecond = 0x1322;
constexpr uint16_t kRegImuExtraA = 0x1323;
constexpr uint16_t kRegImuExtraB = 0x1324;
constexpr uint16_t kRegImuTable0 = 0x1325;         // nine tables, 0x1325 to 0x132D
constexpr uint16_t kImuTables = 9;

// ---- Movement and robots ---------------------------------------------------------------
constexpr uint16_t kRegStopProgram = 0x0403;
constexpr uint16_t kRegMovement = 0x0601;
constexpr uint16_t kRegQ58Motors = 0x0A00;
constexpr uint16_t kRegQ58Power = 0x0A01;
constexpr uint16_t kRegQ58Encoders = 0x0A02;
constexpr uint16_t kRegQ58Lidars = 0x0A03;
constexpr uint16_t kRegQ58Location = 0x0A04;
constexpr uint16_t kRegQ58RawImu = 0x0A05;
constexpr uint16_t kRegRobotTelemetry = 0x0A0F;
constexpr uint16_t kRegRobotPosition = 0x0A10;
constexpr uint16_t kRegRobotStatus = 0x0A11;
constexpr uint16_t kRegMoveControl = 0x1000;       // also the robot parameter blocks
constexpr uint16_t kRegMotorsDirection = 0x1002;
constexpr uint16_t kRegMotors2 = 0x1003;
constexpr uint16_t kRegControl = 0x1201;
constexpr uint16_t kRegSelfcontrol = 0x1202;

// ---- Map, distances and positions ------------------------------------------------------
constexpr uint16_t kRegZonesFirst = 0x1210;
constexpr uint16_t kRegZonesNext = 0x1212;
constexpr uint16_t kRegLastRanges = 0x4000;
constexpr uint16_t kRegPackRanges = 0x4001;
constexpr uint16_t kRegFrozenRange = 0x4003;
constexpr uint16_t kRegLastRangesChannels = 0x4010;
constexpr uint16_t kRegPackRangesChannels = 0x4011;
constexpr uint16_t kRegCoordinatesPack = 0x4110;          // 16-byte entries
constexpr uint16_t kRegCoordinatesPackChannels = 0x4111;  // 18-byte entries with the channel
constexpr uint16_t kRegCoordinatesPackWide = 0x4112;      // 22-byte entries
constexpr uint16_t kRegStreamLog = 0x4120;
constexpr uint16_t kRegRangesAdj = 0x4200;
constexpr uint16_t kRegUsbBeacons = 0x4301;
constexpr uint16_t kRegUsbPosition = 0x4302;
constexpr uint16_t kRegSubmapsCommand = 0x5004;
constexpr uint16_t kRegFloors = 0x5020;
constexpr uint16_t kRegSubmapBase = 0x6000;        // + submap number, 256 submaps

// ---- Router ----------------------------------------------------------------------------
constexpr uint16_t kRegListPages = 0x3000;         // + page, 256 pages
constexpr uint16_t kRegListPagesLong = 0x3100;     // + page, 256 pages
constexpr uint16_t kRegSleepingRobots = 0x3103;    // written only: reads of 0x31xx are list pages
constexpr uint16_t kRegRouterFirst = 0x5000;
constexpr uint16_t kRegMasks = 0x5001;
constexpr uint16_t kRegRoutedDevice = 0x5002;
constexpr uint16_t kRegRoutedLocation = 0x5003;
constexpr uint16_t kRegRoutedExt2 = 0x5006;
constexpr uint16_t kRegRouterSecond = 0x5007;
constexpr uint16_t kRegBeaconSeq = 0x5010;
constexpr uint16_t kRegUpdatesMask = 0x5030;
constexpr uint16_t kRegMoveTarget = 0x5100;

// ---- Commands --------------------------------------------------------------------------
constexpr uint16_t kRegReset = 0xB000;
constexpr uint16_t kRegSleep = 0xB006;
constexpr uint16_t kRegMisc = 0xB007;

// ---- Firmware and device files ---------------------------------------------------------
constexpr uint16_t kRegFileBase = 0xF000;          // + file code; frame bytes 4-5 number the part
constexpr uint16_t kRegFirmwareBlock = 0xFA00;
constexpr uint16_t kRegFlashAddress = 0xFA01;
constexpr uint16_t kRegFirmwareBlockSbc = 0xFA02;
constexpr uint16_t kRegMultiprog = 0xFA07;
constexpr uint16_t kRegMultiStatus = 0xFA08;
constexpr uint16_t kRegFlashDump = 0xFA10;
constexpr uint16_t kRegMultiCommand = 0xFA20;
constexpr uint16_t kRegStart = 0xFB00;

}  // namespace tessaro::protocol
