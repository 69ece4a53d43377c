// The records that Windows' storage drivers and ATA and NVMe drives answer with, declared from
// their public layouts so that decoding them needs no Windows header and runs anywhere.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kyr::records {

// IOCTL_STORAGE_QUERY_PROPERTY's request: the property, the query type, and (for
// protocol-specific properties) a StorageProtocolSpecificData right after the first 8 bytes.
struct StoragePropertyQuery {
    std::uint32_t propertyId;
    std::uint32_t queryType;
};
static_assert(sizeof(StoragePropertyQuery) == 8);

enum : std::uint32_t {
    StorageDeviceProperty = 0,
    StorageDeviceProtocolSpecificProperty = 50,
    StorageDeviceTemperatureProperty = 52,
    PropertyStandardQuery = 0,
};

struct StorageDeviceDescriptor {
    std::uint32_t version;
    std::uint32_t size;
    std::uint8_t deviceType;
    std::uint8_t deviceTypeModifier;
    std::uint8_t removableMedia;
    std::uint8_t commandQueueing;
    // Offsets of NUL-terminated ASCII strings from the record's start; 0 means none.
    std::uint32_t vendorIdOffset;
    std::uint32_t productIdOffset;
    std::uint32_t productRevisionOffset;
    std::uint32_t serialNumberOffset;
    std::uint32_t busType;
    std::uint32_t rawPropertiesLength;
    std::uint8_t rawDeviceProperties[4];
};
static_assert(sizeof(StorageDeviceDescriptor) == 40);
static_assert(offsetof(StorageDeviceDescriptor, busType) == 28);

enum BusType : std::uint32_t {
    BusTypeScsi = 1,
    BusTypeAtapi = 2,
    BusTypeAta = 3,
    BusType1394 = 4,
    BusTypeSsa = 5,
    BusTypeFibre = 6,
    BusTypeUsb = 7,
    BusTypeRaid = 8,
    BusTypeIscsi = 9,
    BusTypeSas = 10,
    BusTypeSata = 11,
    BusTypeSd = 12,
    BusTypeMmc = 13,
    BusTypeVirtual = 14,
    BusTypeFileBackedVirtual = 15,
    BusTypeSpaces = 16,
    BusTypeNvme = 17,
    BusTypeScm = 18,
    BusTypeUfs = 19,
};

// IOCTL_DISK_GET_DRIVE_GEOMETRY_EX's answer: DISK_GEOMETRY, then the size in bytes.
struct DiskGeometryEx {
    std::int64_t cylinders;
    std::uint32_t mediaType;
    std::uint32_t tracksPerCylinder;
    std::uint32_t sectorsPerTrack;
    std::uint32_t bytesPerSector;
    std::int64_t diskSize;
};
static_assert(offsetof(DiskGeometryEx, diskSize) == 24);

// IOCTL_STORAGE_PREDICT_FAILURE's answer. On ATA disks the vendor-specific part is the drive's
// SMART data block.
struct StoragePredictFailure {
    std::uint32_t predictFailure;
    std::uint8_t vendorSpecific[512];
};
static_assert(sizeof(StoragePredictFailure) == 516);

// The ATA SMART data block (SMART READ DATA) and the thresholds block (SMART READ THRESHOLDS):
// a revision word, then 30 entries of 12 bytes each.
constexpr std::size_t SMART_BLOCK_BYTES = 512;
constexpr std::size_t SMART_ENTRIES = 30;
constexpr std::size_t SMART_ENTRY_BYTES = 12;
constexpr std::size_t SMART_FIRST_ENTRY = 2;
// The byte after the attributes that tells how the last self-test ended (high four bits) and,
// while one runs, how much of it remains.
constexpr std::size_t SMART_SELF_TEST_STATUS = 363;

struct SmartAttribute {
    std::uint8_t id;
    std::uint8_t flags[2]; // bit 0: a pre-failure attribute
    std::uint8_t current;
    std::uint8_t worst;
    std::uint8_t raw[6]; // little-endian
    std::uint8_t reserved;
};
static_assert(sizeof(SmartAttribute) == SMART_ENTRY_BYTES);

struct SmartThreshold {
    std::uint8_t id;
    std::uint8_t threshold;
    std::uint8_t reserved[10];
};
static_assert(sizeof(SmartThreshold) == SMART_ENTRY_BYTES);

// SMART_RCV_DRIVE_DATA's request (SENDCMDINPARAMS, byte-packed) and the head of its answer
// (SENDCMDOUTPARAMS), whose data follows at SEND_CMD_OUT_DATA.
#pragma pack(push, 1)
struct SendCmdInParams {
    std::uint32_t bufferSize;
    std::uint8_t featuresReg;
    std::uint8_t sectorCountReg;
    std::uint8_t sectorNumberReg;
    std::uint8_t cylLowReg;
    std::uint8_t cylHighReg;
    std::uint8_t driveHeadReg;
    std::uint8_t commandReg;
    std::uint8_t reservedReg;
    std::uint8_t driveNumber;
    std::uint8_t reserved[3];
    std::uint32_t reserved2[4];
    std::uint8_t buffer[1];
};
struct SendCmdOutParams {
    std::uint32_t bufferSize;
    std::uint8_t driverError;
    std::uint8_t ideError;
    std::uint8_t reserved[2];
    std::uint32_t reserved2[2];
};
#pragma pack(pop)
static_assert(sizeof(SendCmdInParams) == 33);
static_assert(offsetof(SendCmdInParams, driveNumber) == 12);
constexpr std::size_t SEND_CMD_OUT_DATA = 16;
static_assert(sizeof(SendCmdOutParams) == SEND_CMD_OUT_DATA);

constexpr std::uint8_t ATA_SMART_COMMAND = 0xB0;
constexpr std::uint8_t ATA_SMART_READ_THRESHOLDS = 0xD1;

// The protocol-specific part of a StorageDeviceProtocolSpecificProperty query, and the answer's
// envelope: version and size, then this record again, whose data offset counts from its own
// start.
struct StorageProtocolSpecificData {
    std::uint32_t protocolType;
    std::uint32_t dataType;
    std::uint32_t protocolDataRequestValue;
    std::uint32_t protocolDataRequestSubValue;
    std::uint32_t protocolDataOffset;
    std::uint32_t protocolDataLength;
    std::uint32_t fixedProtocolReturnData;
    std::uint32_t protocolDataRequestSubValue2;
    std::uint32_t protocolDataRequestSubValue3;
    std::uint32_t protocolDataRequestSubValue4;
};
static_assert(sizeof(StorageProtocolSpecificData) == 40);

struct StorageProtocolDataDescriptor {
    std::uint32_t version;
    std::uint32_t size;
    StorageProtocolSpecificData protocolSpecificData;
};
static_assert(sizeof(StorageProtocolDataDescriptor) == 48);

enum : std::uint32_t {
    ProtocolTypeNvme = 3,
    NvmeDataTypeLogPage = 2,
    NvmeLogPageHealthInfo = 2,
    NvmeLogPageDeviceSelfTest = 6,
};

// The NVMe device self-test log (log page 6): the test running now, then the results of the last
// twenty, the newest first. Each result's low four bits say how it ended; 0Fh marks an unused
// entry.
constexpr std::size_t NVME_SELF_TEST_LOG_BYTES = 564;
constexpr std::size_t NVME_SELF_TEST_FIRST_RESULT = 4;

// The NVMe SMART / health information log (log page 2). Counters of 16 bytes are
// little-endian; data units are thousands of 512-byte blocks; temperatures are in kelvin.
struct NvmeHealthLog {
    std::uint8_t criticalWarning;
    std::uint8_t compositeTemperature[2];
    std::uint8_t availableSpare;
    std::uint8_t availableSpareThreshold;
    std::uint8_t percentageUsed;
    std::uint8_t enduranceGroupCriticalWarning;
    std::uint8_t reserved0[25];
    std::uint8_t dataUnitsRead[16];
    std::uint8_t dataUnitsWritten[16];
    std::uint8_t hostReadCommands[16];
    std::uint8_t hostWriteCommands[16];
    std::uint8_t controllerBusyTime[16]; // minutes
    std::uint8_t powerCycles[16];
    std::uint8_t powerOnHours[16];
    std::uint8_t unsafeShutdowns[16];
    std::uint8_t mediaErrors[16];
    std::uint8_t errorLogEntries[16];
    std::uint8_t warningTemperatureTime[4]; // minutes
    std::uint8_t criticalTemperatureTime[4];
    std::uint8_t temperatureSensor[8][2];
    std::uint8_t reserved1[296];
};
static_assert(sizeof(NvmeHealthLog) == 512);
static_assert(offsetof(NvmeHealthLog, dataUnitsRead) == 32);
static_assert(offsetof(NvmeHealthLog, errorLogEntries) == 176);
static_assert(offsetof(NvmeHealthLog, temperatureSensor) == 200);

// StorageDeviceTemperatureProperty's answer; temperatures in degrees Celsius.
struct StorageTemperatureInfo {
    std::uint16_t index;
    std::int16_t temperature;
    std::int16_t overThreshold;
    std::int16_t underThreshold;
    std::uint8_t overThresholdChangable;
    std::uint8_t underThresholdChangable;
    std::uint8_t eventGenerated;
    std::uint8_t reserved0;
    std::uint32_t reserved1;
};
static_assert(sizeof(StorageTemperatureInfo) == 16);

struct StorageTemperatureDataDescriptor {
    std::uint32_t version;
    std::uint32_t size;
    std::int16_t criticalTemperature;
    std::int16_t warningTemperature;
    std::uint16_t infoCount;
    std::uint8_t reserved0[2];
    std::uint32_t reserved1[2];
    StorageTemperatureInfo temperatureInfo[1];
};
static_assert(sizeof(StorageTemperatureDataDescriptor) == 40);

} // namespace kyr::records
