#!/usr/bin/python3
"""validation/budgets.py takes the liquid's enthalpy as each component's vapour enthalpy less its
latent heat at the liquid's own temperature, as the surface balance does, not the mixture's
latent heat at the saturation state of the pressure.

Usage: budgets_liquid_test.py PROJECT_ROOT LIQUIDPROPS
"""
import os
import sys
import unittest

import numpy as np

ROOT, LIQUIDPROPS = sys.argv.pop(1), sys.argv.pop(1)
sys.path.insert(0, os.path.join(ROOT, "validation"))
import budgets  # noqa: E402

MECH = budgets.Mechanism(os.path.join(ROOT, "mechanisms", "propane-heptane-global.yaml"))


def vapour_enthalpy(name, T):
    return MECH.h_mass(np.array([T]), np.eye(len(MECH.names))[:, [MECH.names.index(name)]])[0]


class LiquidEnthalpy(unittest.TestCase):
    def test_latent_heat_of_the_liquid_temperature(self):
        # n-heptane at 298.15 K and 1 atm: 36.57 kJ/mol (NIST Chemistry WebBook), where the old
        # rule took the 31.8 kJ/mol of its boiling point at that pressure.
        heptane = MECH.names.index("nC7H16")
        state = budgets.liquid_state(LIQUIDPROPS, 0.0, 298.15, 101325.0)
        h = budgets.liquid_enthalpy(MECH, state, 298.15, {heptane: 2.0})
        self.assertAlmostEqual(h / 2.0, vapour_enthalpy("nC7H16", 298.15) - 36.57e6 / 100.204, delta=3e3)

    def test_each_component_with_its_own_latent_heat(self):
        masses = {MECH.names.index("C3H8"): 0.3, MECH.names.index("nC7H16"): 0.7}
        state = budgets.liquid_state(LIQUIDPROPS, 0.5, 250.0, 101325.0)
        expected = 0.3 * (vapour_enthalpy("C3H8", 250.0) - state["L_propane"]) + \
            0.7 * (vapour_enthalpy("nC7H16", 250.0) - state["L_heptane"])
        h = budgets.liquid_enthalpy(MECH, state, 250.0, masses)
        self.assertAlmostEqual(h, expected, delta=1e-9 * abs(expected))
        self.assertGreater(state["L_propane"], 0.0)


if __name__ == "__main__":
    unittest.main()
