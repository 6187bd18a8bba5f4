// Activity coefficients of the liquid propane / n-heptane mixture from the combinatorial part of
// UNIFAC (molecular size and shape only; no group interactions, so no temperature dependence).
#include "model/activityCoefficients.h"

#include <cmath>

#include <Eigen/Dense>

void getGamma(const double* x, double* gamma)
{
    // Group counts: rows propane, n-heptane; columns CH3, CH2.
    Eigen::Matrix2d nu;
    nu << 2.0, 1.0,
          2.0, 5.0;
    const Eigen::Vector2d groupVolume(0.9011, 0.6744);
    const Eigen::Vector2d groupArea(0.848, 0.540);
    const double halfCoordination = 5.0;

    const Eigen::Vector2d X(x[0], x[1]);
    const Eigen::Vector2d r = nu * groupVolume;
    const Eigen::Vector2d q = nu * groupArea;
    const Eigen::Vector2d l = halfCoordination * (r - q) - (r - Eigen::Vector2d::Ones());
    const double sumL = X.dot(l);

    // Phi_i/x_i and theta_i/Phi_i with x_i cancelled, so that a component at infinite dilution
    // (x_i = 0) gets its limiting coefficient instead of 0/0.
    const Eigen::Vector2d phiOverX = r / X.dot(r);
    const Eigen::Vector2d thetaOverPhi = (q / X.dot(q)).cwiseQuotient(phiOverX);
    const Eigen::Vector2d lnGamma = phiOverX.array().log().matrix() +
                                    halfCoordination * q.cwiseProduct(thetaOverPhi.array().log().matrix()) +
                                    l - phiOverX * sumL;
    gamma[0] = std::exp(lnGamma[0]);
    gamma[1] = std::exp(lnGamma[1]);
}
