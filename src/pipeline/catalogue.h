// Reading the component catalogue: the general item list and the list of the launcher's channel.
//
// Number conversions raise std::invalid_argument ("invalid stoull argument") or std::out_of_range
// ("stoull argument out of range"); the orchestrator turns both into a stop of the run. Names and
// folders are checked when items are selected (SelectInstallItems).
#pragma once

#include <cstdint>
#include <string>

#include "pipeline/component_item.h"

namespace pugi {
class xml_node;
}

// Decimal text to 64 bits: leading white space and a sign are accepted, at least one digit is required,
// trailing characters are ignored, a value beyond 64 bits is an error.
uint64_t StrictToUint64(const std::wstring& text);

// Parses the catalogue document held in `xml`. False (and nothing filled) when it is not well-formed XML.
bool ParseCatalogueText(const std::string& xml, uint32_t supplyId, CatalogueItems* catalogue, ChannelItems* channel);

// Fills `channel` from the ChannelComponents children of an OtherConfig element that select supplyId.
void ParseChannelComponents(const pugi::xml_node& otherConfig, uint32_t supplyId, ChannelItems* channel);

// True when the channel range text selects the supply id: once per matching range or single id.
int CountChannelRangeMatches(const std::wstring& channelRange, uint32_t supplyId);
