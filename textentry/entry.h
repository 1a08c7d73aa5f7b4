// The name entry: the dialog that asks for the quiz taker's name.
#pragma once

int worood();
