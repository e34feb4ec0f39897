/*
 * Empty notification handlers, so that a view overrides just those it needs.
 */
#include "iMapServer.h"

void iMapClient::SelectionChanged(int) {}

void iMapClient::SetItemCount(int) {}

void iMapClient::Refresh() {}

void iMapClient::SetCurrent(int) {}

void iMapClient::ItemChanged(int) {}
