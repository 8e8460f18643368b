// The description block of the stream log's header: the common part of every line and
// one chapter per described line type.
#include <initializer_list>
#include <string>

#include "live/log/log_file.h"
#include "live/log/tr_diag.h"

namespace vz {

namespace {

// Gathers the description in one growing string. text_ is public, so log_description_block takes
// the finished result straight from it.
class block {
 public:
  // Adds the CRLF itself, so a caller passes text without a line end. The leading ";" is the
  // caller's part: a line passed without it would stand in the header with nothing to tell it from
  // a data line.
  void line(const std::string& l) { text_ += l + "\r\n"; }
  // Writes the title, then the "when" lines, which may be an empty list, then the fields numbered
  // by their place in the list. An entry put in the middle shifts the numbers after it, so the
  // list must follow the order in which the line's builder adds its fields.
  void chapter(const char* number, const char* title, std::initializer_list<const char*> when,
               std::initializer_list<const char*> fields) {
    line(std::string(";  ") + number + "\t" + title);
    for (const char* w : when) line(std::string(";    ") + w);
    line(";    Fields of the line:");
    line(";    N\tField description");
    int n = 0;
    for (const char* f : fields) line(";    " + std::to_string(n++) + "\t" + f);
    line(";  ");
  }
  std::string text_;
};

}  // namespace

std::string log_description_block() {
  block b;
  // Neighbouring literals without a comma between them join into one string, so the first two make
  // a single header line. A comma added or dropped here splits or merges lines.
  for (const char* l : {
           ";  Each event is recorded to the log as one CSV line, and different events correspond to different "
           "formats of the line",
           ";  At the same time, starting of the line is equal for all types of the line.",
           ";  Here is the example of several lines from the csv log file: ",
           ";    T2021_11_04__173001_581,user,41,17,14,4.675,2.714,0.250,2,975,100",
           ";    T2021_11_04__173001_581,user,41,17,15,4.665,2.708,0.250,2,975,114",
           ";    T2021_11_04__173001_581,user,41,17,26,4.073,1.987,0.250,2,3462,128",
           ";    T2021_11_04__173001_581,user,41,17,27,4.075,1.987,0.250,2,3462,141",
           ";    T2021_11_04__173001_581,user,41,17,28,3.588,1.979,0.250,2,3496,155",
           ";    T2021_11_04__173001_581,user,41,17,29,3.592,1.978,0.250,2,3496,169",
           ";",
           ";  Common part of the line includes first 3 fields:",
           ";  \"T2021_11_04__173001_581\" - timestamp for data from this line: 2021.11.04, 17:30:01.581;",
           ";  \"user\" - user name (reserved for future). In future versions vodudoduz will support logging in "
           "users; ",
           ";  \"41\" - ID of the line type. Different line types have different formats in following fields. ",
           ";  ",
           ";  There are some common special codes in data fields:",
           ";  \"na\" - not applicable. No relevant data for this field. For example if mobile beacon was not "
           "successfully located, fields for X,Y,Z coordinates will contain \"na\".",
           ";  ",
           ";  Next chapters contain descriptions of different types of the lines.  ",
           ";  ",
       })
    b.line(l);
  // Fields 0 and 1, which the log_item constructor puts ahead of everything else.
  const char* t0 = "Timestamp (common field)";
  const char* t1 = "User name (common field)";
  b.chapter("2.1.1.", "Line type ID 01 - link to map file",
            {"This line is recorded when map file is saved automatically or by \"Save map\" button pressed by user."},
            {t0, t1, "01 - Line type ID (link to map file)", "Name of the map file saved at that moment"});
  b.chapter("2.1.2.", "Line type ID 41 - Korvane protocol streaming record",
            {"This line is recorded when the modem's protocol in the \"Interfaces\" section is \"Korvane\".",
             "Field 3 is the code of the stream record; the fields after it are given per code below."},
            {t0, t1, "41 - Line type ID (Korvane streaming record)", "Code of the stream record"});
  // The numbered list covers fields 0 to 16, which rovik_position writes in every row. What
  // follows has no fixed number, since an "EKF" block moves the stamp and the arrival to the
  // right; they are found by their prefixes.
  b.chapter("2.1.2.1.", "Rovik position (41 17) or (41 129) ",
            {"A real-time row (129) is dated by log_header_clock: device stamp, arrival of the pack or the anchor.",
             "After the fields below: optional \"EKF\" block, then \"ts=\" (64-bit real-time stamp) or \"ts32=\" "
             "(32-bit device time), then \"arr=\" (arrival, Unix ms) when the arrival column is on."},
            {t0, t1, "41", "17 or 129", "Address", "X, m", "Y, m", "Z, m",
             "Flags: bit 0 coordinates unavailable, bit 7 out of geofencing zone",
             "Angle word: bits 0..11 yaw, 0.1 degree; bit 12 pair centre; bit 13 no angle",
             "Time shift from the ultrasound emission, ms", "Velocity present (1) or not (0)", "Velocity X, m/s",
             "Velocity Y, m/s", "Velocity Z, m/s", "Axis flags present (2) or not (0)",
             "Axis flags: bits 0, 1, 2 = X, Y, Z unavailable"});
  b.chapter("2.1.2.2.", "Stationary beacon position (41 18)", {},
            {t0, t1, "41", "18", "Address", "X, m", "Y, m", "Z, m", "Flags: bit 0 coordinates unavailable"});
  // The list stops at field 5 because the number of pairs varies. With N = 2 they take fields 6 to
  // 9, the time shift is field 10 and the stamp field 11.
  b.chapter("2.1.2.3.", "Raw distances from rovik to stationary beacons (41 4) or (41 132)",
            {"Fields 6 on: N pairs of beacon address and distance (m), then the time shift and the stamp."},
            {t0, t1, "41", "4 or 132", "Address of the rovik", "N - number of distances"});
  b.chapter("2.1.2.4.", "Raw IMU data (41 3) or (41 131)", {},
            {t0, t1, "41", "3 or 131", "Address", "Accelerometer X, 1 mg", "Accelerometer Y, 1 mg",
             "Accelerometer Z, 1 mg", "Gyroscope X, 0.0175 dps", "Gyroscope Y, 0.0175 dps", "Gyroscope Z, 0.0175 dps",
             "Compass X, 1100 per gauss", "Compass Y, 1100 per gauss", "Compass Z, 980 per gauss",
             "Flags: bits 0, 1, 2 = accelerometer, gyroscope, compass unavailable", "Reserved (32-bit)",
             "Reserved (8-bit)", "Stamp, ms"});
  // Must keep step with imu_fusion_fields. Fields 23 to 27 and 29 to 34 come from the
  // log_line_context and not from the record's bytes; field 28 is the record's origin.
  b.chapter("2.1.2.5.", "IMU fusion data (41 5) or (41 133)", {},
            {t0, t1, "41", "5 or 133", "Address", "X, m", "Y, m", "Z, m", "Quaternion W", "Quaternion X",
             "Quaternion Y", "Quaternion Z", "Velocity X, mm/s", "Velocity Y, mm/s", "Velocity Z, mm/s",
             "Acceleration X, mm/s2", "Acceleration Y, mm/s2", "Acceleration Z, mm/s2", "Fusion flags",
             "Fusion heading, 0.1 degree", "Device stamp, ms", "Fix reception counter byte", "Frame build counter",
             "RHU RSSI, dBm", "RHU radio packets per second", "RHU receive overruns per second",
             "RHU USB frames per second", "RHU USB busy refusals per second", "Origin: 0 received, 1 restored",
             "RHU extra byte 1", "RHU extra byte 3", "RHU extra byte 5", "Real frames in the last second",
             "Filled frames in the last second", "Lost grid slots in the last second"});
  b.chapter("2.1.2.6.", "Telemetry data (41 6)", {},
            {t0, t1, "41", "6", "Address", "Supply voltage, V", "RSSI, dBm"});
  // When bit 7 of the status byte is clear, rhu_telemetry_fields writes "na" for the status and
  // the six extra bytes, fields 12 to 18, so the row keeps its length.
  b.chapter("2.1.2.6a.", "RHU (radio to USB receiver) own telemetry (41 4374)", {},
            {t0, t1, "41", "4374", "Address", "Supply voltage, V", "Work time, s", "RSSI register",
             "Radio packets per second", "Receive overruns per second", "USB frames per second",
             "USB busy refusals per second", "Status byte (bit 7: extra bytes valid)", "Extra byte 0",
             "Extra byte 1", "Extra byte 2", "Extra byte 3", "Extra byte 4", "Extra byte 5"});
  // Field 5 holds only the low seven bits of its byte, and a zone number of 0 is written as "na".
  b.chapter("2.1.2.7.", "Quality and extended location data (41 7)", {},
            {t0, t1, "41", "7", "Address", "Quality, %", "Geofencing zone number"});
  b.chapter("2.1.3.", "Line type ID 42 - NMEA0183 streaming record",
            {"This line is recorded when the modem's protocol setting is \"NMEA0183\"."},
            {t0, t1, "42", "Address", "NMEA0183 sentence (its commas written as \";\")"});
  // One entry stands for a whole run: the bytes start at field 4, so a payload of 20 bytes fills
  // fields 4 to 23.
  b.chapter("2.1.4.", "Line type ID 43 - user payload data transmitted through the rovik", {},
            {t0, t1, "43", "Address", "Payload bytes, one byte a field"});
  b.chapter("2.1.4.1.", "Payload telemetry data for Robot q58",
            {"Payload records 0x3003 and 0x3004, little-endian, as the q58 robot sends them."}, {t0, t1, "43"});
  b.chapter("2.1.4.2.", "Payload telemetry data for Robot Kubrel",
            {"Payload records 0x3101 and 0x3103, little-endian, as the Kubrel robot sends them."}, {t0, t1, "43"});
  b.chapter("2.1.5.", "Line type ID 44 - vodudoduz real-time player location", {"Recorded at 100 Hz."},
            {t0, t1, "44", "Address", "Reserved (second source)", "X, m", "Y, m", "Z, m"});
  // The values are written as unsigned bytes. V0 = 16 and V1 = 14 give 16 + 14 * 256 = 3600 mV; an
  // RSSI byte of 200 means 200 - 256 = -56.
  b.chapter("2.1.6.", "Line type ID 55 - short beacon telemetry", {"Received from the tarnex modem."},
            {t0, t1, "55", "Address", "V0 (V = V0 + V1*256 mV)", "V1", "RSSI, two's complement", "Reserved",
             "Reserved"});
  // Put together without chapter(), because the text from tr_timing_diag_help() takes the place of
  // the list after field 3. The field numbers are therefore typed into the literals by hand.
  b.line(";  2.1.7.\tLine type ID 53 - modem general event, code 6 = modem TIME diagnostics "
         "(log_modem_time_diag=1; one row per TR)");
  b.line(";    Fields of the line:");
  b.line(";    N\tField description");
  for (const char* f : {"0\tTimestamp (common field)", "1\tUser name (common field)", "2\t53 - Line type ID",
                        "3\t6 - event code"})
    b.line(std::string(";    ") + f);
  // The added ";" covers only the start of the help text; line() puts nothing after line breaks
  // inside it.
  b.line(";" + tr_timing_diag_help());
  b.line(";  ");
  b.line(";  2.1.8.\tLine type ID 53 - modem general event, code 7 = modem TIME-RESET DEFERRAL diagnostics "
         "(log_modem_tr_defer=1; one row per time reset that left late or had a deferral cause)");
  b.line(";    Fields of the line:");
  b.line(";    N\tField description");
  for (const char* f : {"0\tTimestamp (common field)", "1\tUser name (common field)", "2\t53 - Line type ID",
                        "3\t7 - event code"})
    b.line(std::string(";    ") + f);
  b.line(";" + tr_defer_diag_help());
  b.line(";  ");
  return b.text_;
}

}  // namespace vz
