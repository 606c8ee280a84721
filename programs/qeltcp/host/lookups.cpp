// Making the lookups and reporting them.
#include "lookups.h"

#include <utility>

namespace qeltcp {
namespace {

using caproiftcp::text::Operation;

// Wraps the plug-in's query, gen and verify calls so that each yields a complete CallReport. The
// request fields are copied out of the record before the call, and callPlugin then runs the lambda
// with the entry table. What the plug-in wrote is read from the same record afterwards. For gen
// and verify, nodesOf copies the range list into the report, which then no longer needs the list.
std::vector<RangeNode> nodesOf(const RangeList& list) {
    std::vector<RangeNode> nodes;
    for (const svceRangeRecord& node : list.nodes()) {
        nodes.push_back({fieldText(node.serviceName), node.portLow, node.portHigh});
    }
    return nodes;
}

}  // namespace

CallReport callQuery(Session& session, tcpipRecord& record, const Words& words) {
    // Must be built before the call: hostName is both read and written, so a later copy would show
    // the answer in place of what was asked.
    std::vector<Field> request = {numberField("protocol", record.protocol),
                                  textField("hostName", fieldText(record.hostName)),
                                  textField("serviceName", fieldText(record.serviceName))};
    CallReport report = callPlugin(session, Operation::kQuery, words, std::move(request),
                                   [&](const proIfTable& table) { return table.query(&record); });
    // Filled in whatever the result was, so after a failed call these fields show what the record
    // held at that point.
    report.written = {textField("hostName", fieldText(record.hostName)),
                      textField("hostAddress", fieldText(record.hostAddress)), numberField("port", record.port)};
    return report;
}

CallReport callGen(Session& session, tcpipRecord& record, RangeList& list, const Words& words,
                   const std::string& rangeOrigin) {
    CallReport report =
        callPlugin(session, Operation::kGen, words, {textField("instanceName", fieldText(record.instanceName))},
                   [&](const proIfTable& table) {
                       // Points the record at the caller's list just before the call. Nothing here
                       // resets it afterwards, so `list` has to outlive any later use of
                       // record.rangeList.
                       record.rangeList = list.head();
                       return table.gen(&record);
                   });
    // Read after the call, so the report shows the list as the plug-in left it.
    report.rangeList = nodesOf(list);
    report.rangeOrigin = rangeOrigin;
    report.written = {textField("serviceName", fieldText(record.serviceName)), numberField("port", record.port)};
    return report;
}

// Differs from callGen in that serviceName and port are what is asked about, so they go into the
// request and no written fields are reported.
CallReport callVerify(Session& session, tcpipRecord& record, RangeList& list, const Words& words,
                      const std::string& rangeOrigin) {
    CallReport report =
        callPlugin(session, Operation::kVerify, words,
                   {textField("serviceName", fieldText(record.serviceName)), numberField("port", record.port)},
                   [&](const proIfTable& table) {
                       record.rangeList = list.head();
                       return table.verify(&record);
                   });
    report.rangeList = nodesOf(list);
    report.rangeOrigin = rangeOrigin;
    return report;
}

}  // namespace qeltcp
