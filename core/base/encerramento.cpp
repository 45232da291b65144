/*
 * Holds the end-of-program mark in one atomic flag, stored and loaded without ordering.
 */
#include "core/base/encerramento.h"

#include <atomic>

namespace {
std::atomic<bool> pedido_{false};
}  // namespace

void MarcaEncerramento(bool pedido) { pedido_.store(pedido, std::memory_order_relaxed); }

bool EncerramentoPedido() { return pedido_.load(std::memory_order_relaxed); }
