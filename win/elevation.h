// Whether this process runs with administrator rights. Its own file so that a
// test build can link an answer of its own in its place.
#pragma once

// An unanswerable question counts as not elevated.
bool token_is_elevated();
