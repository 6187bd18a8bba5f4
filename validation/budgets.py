#!/usr/bin/python3
"""Mass, element and energy budgets of a droplet run, from its own output files.

    validation/budgets.py RUN_DIR [--liquidprops PATH] [--csv FILE]

The gas between the droplet surface and the outer boundary, the droplet and what has left
through the outer boundary must add up to what was there at the start:

  mass      M_gas + m_d + integral of Mdot dt                       (kg per unit area factor)
  elements  the same for the mass of C, H, O and N atoms
  energy    H_gas + H_liquid + integral of Mdot h_outer dt          (constant pressure, adiabatic)

M_gas is the trapezoidal integral of rho A over radius (the rule the Lagrangian grid keeps
exactly); the gas's elements and enthalpy are sums over the mass-coordinate cells around the
points (half cells at the ends), which the species and energy equations balance; m_d = rho_l R^(m+1)/(m+1); the
liquid's enthalpy is that of each component's vapour at the surface temperature less that component's
latent heat there (as the surface balance takes it: the pure fluid's below its critical temperature,
its partial latent heat in the liquid of the surface composition above it, blended over the 5 K
below it), both from the project's
property libraries; the gas leaves the domain with the outer point's state and the uniform mass
flux. Drifts are given relative to the evaporated mass (mass, elements) and to the heat its
complete combustion would release (energy, lower heating value at 298.15 K).
Reads the keys the run read (input.dat with the command-line overrides its summary.json records), the
mechanism they name, output.dat (or the CSV profiles) and history.csv.
"""
import argparse
import math
import os
import subprocess
import sys

import numpy as np
import yaml

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import load_results  # noqa: E402

RU = 8314.4621  # J/(kmol K), as the solver
ATOMIC = {"H": 1.00794, "C": 12.0107, "O": 15.9994, "N": 14.0067, "Ar": 39.948, "He": 4.002602}


class Names(yaml.SafeLoader):
    """YAML loader that keeps species names such as NO as text."""


Names.yaml_implicit_resolvers = {k: [r for r in v if r[0] != "tag:yaml.org,2002:bool"]
                                 for k, v in yaml.SafeLoader.yaml_implicit_resolvers.items()}


def read_keys(folder):
    """The keys the run read: its command-line overrides (from its summary.json), then input.dat's
    (the first occurrence of a key counts, as in the solver)."""
    keys = {}
    for entry in load_results.read_summary(folder).get("overrides", []):
        key, _, value = entry.partition("=")
        keys.setdefault(key, value.strip())
    with open(os.path.join(folder, "input.dat")) as f:
        for line in f:
            if line.startswith("#") or "=" not in line:
                continue
            key, value = line.rstrip("\n").split("=", 1)
            keys.setdefault(key, value.strip())
    return keys


class Mechanism:
    """Species weights, element counts and NASA7 enthalpies of a YAML mechanism."""

    def __init__(self, path):
        with open(path) as f:
            doc = yaml.load(f, Loader=Names)
        names = [str(n) for n in doc["phases"][0]["species"]]
        entries = {str(e["name"]): e for e in doc["species"]}
        self.names = names
        self.elements = sorted({el for n in names for el in entries[n]["composition"]})
        self.atoms = np.array([[entries[n]["composition"].get(el, 0) for el in self.elements] for n in names])
        self.W = np.array([sum(ATOMIC[el] * c for el, c in entries[n]["composition"].items()) for n in names])
        self.thermo = [entries[n]["thermo"] for n in names]

    def h_RT(self, T):
        """Enthalpy of every species over R T at the temperatures T (NASA7)."""
        T = np.atleast_1d(T)
        out = np.empty((len(self.names), len(T)))
        for k, th in enumerate(self.thermo):
            if th["model"] != "NASA7":
                raise SystemExit("budgets: only NASA7 thermo is evaluated here")
            mid = th["temperature-ranges"][1]
            for j, t in enumerate(T):
                a = th["data"][0] if t < mid else th["data"][1]
                out[k, j] = a[0] + a[1] * t / 2 + a[2] * t**2 / 3 + a[3] * t**3 / 4 + a[4] * t**4 / 5 + a[5] / t
        return out

    def h_mass(self, T, Y):
        """Mixture enthalpy [J/kg] of mass fractions Y (species x points) at temperatures T."""
        return np.sum(Y * (self.h_RT(T) * RU * np.atleast_1d(T) / self.W[:, None]), axis=0)


def liquid_state(liquidprops, x, T, P):
    out = subprocess.run([liquidprops, "--x", repr(x), "--T", repr(T), "--P", repr(P)], capture_output=True,
                         text=True)
    if out.returncode != 0:
        raise SystemExit("budgets: liquidprops: " + (out.stderr or out.stdout).strip())
    import json
    return json.loads(out.stdout)


def droplet_composition(keys, mech):
    """Liquid mole fractions by species index, from dropletComposition."""
    x = {}
    for entry in keys["dropletComposition"].split(","):
        name, _, amount = entry.partition(":")
        if name.strip() in mech.names and float(amount or 0) > 0:
            x[mech.names.index(name.strip())] = float(amount)
    return x


def lower_heating_value(mech, y_liquid):
    """Heat of complete combustion [J/kg] of the fuel mass fractions y_liquid to CO2 and H2O vapour."""
    T = 298.15
    hRT = mech.h_RT(T)[:, 0] * RU * T  # J/kmol
    e = {el: i for i, el in enumerate(mech.elements)}
    idx = {n: i for i, n in enumerate(mech.names)}
    total = 0.0
    for k, y in y_liquid.items():
        c, h = mech.atoms[k][e["C"]], mech.atoms[k][e["H"]]
        products = c * hRT[idx["CO2"]] + h / 2 * hRT[idx["H2O"]]
        reactants = hRT[k] + (c + h / 4) * hRT[idx["O2"]]
        total += y * (reactants - products) / mech.W[k]
    return total


LATENT_HEATS = {"C3H8": "L_propane", "nC7H16": "L_heptane"}


def liquid_enthalpy(mech, liquid, T, masses):
    """Enthalpy [J per unit area factor] of the liquid of component masses {species index: kg} at
    the surface temperature T: each component's vapour enthalpy less its latent heat from the
    liquidprops state liquid."""
    total = 0.0
    for k, m in masses.items():
        h_vapour = mech.h_mass(np.array([T]), np.eye(len(mech.names))[:, [k]])[0]
        total += m * (h_vapour - liquid[LATENT_HEATS[mech.names[k]]])
    return total


def surface_propane(history, t, default):
    """The liquid's propane mole fraction at the surface at the step of time t (the history's
    Xs_C3H8 column; default without it)."""
    if "Xs_C3H8[-]" not in history:
        return default
    return float(history["Xs_C3H8[-]"][int(np.argmin(np.abs(history["t[s]"] - t)))])


def carried_liquid(history, mech, t):
    """The liquid's mass by species index at the step of time t, from the history's md_NAME
    columns (each liquid model writes them; None for a history without them)."""
    columns = {name[3:-4]: history[name] for name in history if name.startswith("md_") and name.endswith("[kg]")}
    if not columns or any(name not in mech.names for name in columns):
        return None
    i = int(np.argmin(np.abs(history["t[s]"] - t)))
    return {mech.names.index(name): float(values[i]) for name, values in columns.items()}


def trapezoid(R, f, metric):
    A = R**metric
    return float(np.sum(0.5 * (f[1:] * A[1:] + f[:-1] * A[:-1]) * np.diff(R)))


def cell_masses(psi, gas_mass):
    """Mass of the cell around each point in the mass coordinate (half cells at the ends): the
    masses the species and energy equations balance."""
    edges = np.concatenate(([psi[0]], 0.5 * (psi[1:] + psi[:-1]), [psi[-1]]))
    return gas_mass * np.diff(edges)


def budgets(folder, liquidprops):
    keys = read_keys(folder)
    metric = int(keys.get("metric", "0"))
    mech = Mechanism(os.path.join(folder, keys["chemistryFile"]))
    run = load_results.load_run(folder)
    if not run.profiles or not run.history:
        raise SystemExit("budgets: %s needs output.dat and history.csv" % folder)
    x = droplet_composition(keys, mech)
    x_propane = x.get(mech.names.index("C3H8"), 0.0) if "C3H8" in mech.names else 0.0
    W_liquid = sum(mech.W[k] * v for k, v in x.items())
    y_liquid = {k: mech.W[k] * v / W_liquid for k, v in x.items()}
    lhv = lower_heating_value(mech, y_liquid)
    dim = metric + 1

    # Outflow through the outer boundary: the uniform mass flux of the history, carrying the
    # state of the outer point of the nearest saved profile.
    ht, hM = run.history["t[s]"], run.history["Mdot[kg/s]"]
    outer = []
    for p in run.profiles:
        Y = np.array([p["Y_%s[-]" % n] for n in mech.names])
        outer.append((p.t, Y[:, -1], mech.h_mass(p["T[K]"][-1:], Y[:, -1:])[0]))
    times = np.array([o[0] for o in outer])

    rows = []
    out_mass, out_elements, out_energy = 0.0, np.zeros(len(mech.elements)), 0.0
    out_species = np.zeros(len(mech.names))
    element_weights = np.array([ATOMIC[el] for el in mech.elements])
    per_species_elements = mech.atoms * element_weights[None, :] / mech.W[:, None]  # kg element / kg species
    step = 0
    for p in run.profiles:
        # Profile times are printed to ten digits: a step ending within that is the profile's.
        while step + 1 < len(ht) and ht[step + 1] <= p.t * (1 + 1e-9):
            j = min(np.searchsorted(times, ht[step], side="right") - 1, len(outer) - 1)
            j = max(j, 0)
            dm = 0.5 * (hM[step] + hM[step + 1]) * (ht[step + 1] - ht[step])
            out_mass += dm
            out_elements += dm * (outer[j][1] @ per_species_elements)
            out_species += dm * outer[j][1]
            out_energy += dm * outer[j][2]
            step += 1
        R, T, P = p["R[m]"], p["T[K]"], p["P[Pa]"]
        Y = np.array([p["Y_%s[-]" % n] for n in mech.names])
        rho = P / (RU * T * np.sum(Y / mech.W[:, None], axis=0))
        gas_mass = trapezoid(R, rho, metric)
        cells = cell_masses(p["psi[-]"], gas_mass)
        gas_elements = cells @ (Y.T @ per_species_elements)
        gas_energy = float(cells @ mech.h_mass(T, Y))
        liquid = liquid_state(liquidprops, x_propane, float(T[0]), float(P[0]))
        m_d = liquid["rho"] * R[0] ** dim / dim
        # the liquid's own component masses where the history has them, which an evolving liquid needs
        masses = carried_liquid(run.history, mech, p.t) or {k: y * m_d for k, y in y_liquid.items()}
        m_d = sum(masses.values())
        liquid_elements = sum(m * per_species_elements[k] for k, m in masses.items())
        liquid_species = np.zeros(len(mech.names))
        liquid_species[list(masses)] = list(masses.values())
        x_surface = surface_propane(run.history, p.t, x_propane)
        surface = liquid if x_surface == x_propane else liquid_state(liquidprops, x_surface, float(T[0]), float(P[0]))
        liquid_energy = liquid_enthalpy(mech, surface, float(T[0]), masses)
        rows.append(dict(t=p.t, gas=gas_mass, droplet=m_d, out=out_mass,
                         total=gas_mass + m_d + out_mass,
                         elements=gas_elements + liquid_elements + out_elements,
                         energy=gas_energy + liquid_energy + out_energy,
                         liquid=liquid_species, species=cells @ Y.T + liquid_species + out_species))
    first = rows[0]
    for r in rows:
        evaporated = first["droplet"] - r["droplet"]
        r["evaporated"] = evaporated
        scale = evaporated if evaporated > 0 else math.nan
        r["massDrift"] = (r["total"] - first["total"]) / scale
        for e, el in enumerate(mech.elements):
            r["drift_" + el] = (r["elements"][e] - first["elements"][e]) / scale
        r["energyDrift"] = (r["energy"] - first["energy"]) / (scale * lhv)
    return rows, mech.elements


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0], epilog=__doc__.split("\n\n", 1)[1],
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("folder")
    p.add_argument("--liquidprops", default=os.path.join(ROOT, "build", "liquid", "liquidprops"))
    p.add_argument("--csv", help="write the budget of every saved profile to this file")
    args = p.parse_args()
    rows, elements = budgets(args.folder, args.liquidprops)
    columns = ["t", "gas", "droplet", "out", "evaporated", "massDrift"] + ["drift_" + e for e in elements] + \
        ["energyDrift"]
    if args.csv:
        with open(args.csv, "w") as f:
            f.write(",".join(columns) + "\n")
            for r in rows:
                f.write(",".join("%.10g" % r[c] for c in columns) + "\n")
    last = rows[-1]
    print("t = %.6g s, evaporated %.4g of %.4g kg (per unit area factor)" % (last["t"], last["evaporated"],
                                                                          rows[0]["droplet"]))
    print("mass drift %.3f %%, %s, energy drift %.3f %% of the heat of combustion" % (
        100 * last["massDrift"], ", ".join("%s %.3f %%" % (e, 100 * last["drift_" + e]) for e in elements),
        100 * last["energyDrift"]))


if __name__ == "__main__":
    main()
